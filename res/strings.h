#pragma once

// Texts shown to the user, verbatim (UTF-8, half-width katakana as designed).

namespace ketmo::text {

// The string table's own entries.
inline constexpr const char kMainCaption[] = "Ketmo";  // 128
inline constexpr const char kDocumentTemplate[] = "\nKetmo\nKetmo\n\n\nKetmo.Document\nKetmo Document";  // 129
inline constexpr const char kAppTitle[] = "Ketmo ver.1.09";  // 57344
inline constexpr const char kReady[] = "ﾚﾃﾞｨ";              // 57345
inline constexpr const char kNodesIndicator[] = "節点：00000000";     // 59143
inline constexpr const char kElementsIndicator[] = "要素：00000000";  // 59144

// Status bar counts, formatted with the count.
inline constexpr const char kNodesFormat[] = "節点：%08d";
inline constexpr const char kElementsFormat[] = "要素：%08d";

// Messages.
inline constexpr const char kOutOfMemory[] = "ﾒﾓﾘｰ不足です";
inline constexpr const char kLoadFailed[] = "ﾌｧｲﾙを読み込むことが出来ませんでした";
// The message pane while a long read goes on, with the share done in percent.
inline constexpr const char kReadingFormat[] = "読み込み中... %d%%";
inline constexpr const char kCannotCreateFile[] = "ﾌｧｲﾙを作成することが出来ません。";
// Element editing.
inline constexpr const char kFlipQuestion[] = "反転しますか？";
inline constexpr const char kDeleteQuestion[] = "削除しますか？";
inline constexpr const char kTooManyPicked[] = "選択点が多すぎます";

// The mesh check. The message pane's summary while the check is shown, with
// the counts of open, non-manifold and inconsistent edges, degenerate,
// duplicate and crossing elements (the last followed by the mark when it is a
// least count: the search stopped); the text when all six are zero.
inline constexpr const char kCheckSummaryFormat[] =
    "開いた辺 %lld  非多様体辺 %lld  向き不整合 %lld  縮退 %lld  重複 %lld  交差 %lld%s";
inline constexpr const char kAtLeastMark[] = " 以上";
// While the search for crossing elements runs: the other counts are known.
inline constexpr const char kCheckSearchingFormat[] =
    "開いた辺 %lld  非多様体辺 %lld  向き不整合 %lld  縮退 %lld  重複 %lld  交差 検査中";
inline constexpr const char kCheckSound[] = "問題なし";
// After the clean-up: the degenerate and the duplicate elements removed.
inline constexpr const char kRemovedFormat[] = "縮退要素 %d 個と重複要素 %d 個を削除しました";
inline constexpr const char kNothingToRemove[] = "削除する要素はありませんでした";
// After filling the holes: the holes closed and the triangles added; then,
// when some were left, the holes too large and those that could not be closed.
inline constexpr const char kFilledFormat[] = "穴 %lld 個を三角形 %lld 個で埋めました";
inline constexpr const char kHolesLeftFormat[] = "\n大きすぎる穴 %lld 個と埋められない穴 %lld 個はそのままです";
inline constexpr const char kNoHoles[] = "埋める穴はありませんでした";

// Following the file. The message pane when a change of the file is not
// shown: the mesh has edits, the new version could not be read, or the file
// is gone; and the question before Reload drops edits.
inline constexpr const char kFileChangedNote[] = "ﾌｧｲﾙが変更されました。F5 で再読み込みします";
inline constexpr const char kReloadFailedNote[] = "変更されたﾌｧｲﾙを読み込むことが出来ませんでした。前の形状を表示しています";
inline constexpr const char kFileGoneNote[] = "ﾌｧｲﾙが見つかりません。前の形状を表示しています";
inline constexpr const char kDropEditsQuestion[] = "編集内容を破棄して再読み込みしますか？";
// The mesh shown was read while the program that wrote the file still held
// it open, after waiting for it to close: the rest is read once it does.
inline constexpr const char kWriterOpenNote[] = "書き込み中のﾌｧｲﾙを表示しています。閉じられると再読み込みします";

// What the read of a file said beyond its mesh, in the message pane until
// the next read: the unit the file declares (as the file names it), and the
// faces of fewer than three corners it skipped.
inline constexpr const char kUnitFormat[] = "単位：%s";
inline constexpr const char kSkippedFacesFormat[] = "3 頂点未満の面 %lld 個を読み飛ばしました";

// Save data over the file the mesh was read from, when that file holds more
// than the mesh keeps: the question, with what would be lost (the names
// below, joined by the separator, in this order).
inline constexpr const char kLossQuestionFormat[] = "このﾌｧｲﾙの%sは保存されず、失われます。\n上書きしますか？";
inline constexpr const char kLostColours[] = "色";
inline constexpr const char kLostNormals[] = "法線";
inline constexpr const char kLostTextureCoordinates[] = "ﾃｸｽﾁｬ座標";
inline constexpr const char kLostMaterials[] = "材質";
inline constexpr const char kLostNames[] = "ｸﾞﾙｰﾌﾟとｵﾌﾞｼﾞｪｸﾄの名前";
inline constexpr const char kLostOtherProperties[] = "その他の属性";
inline constexpr const char kLostSeparator[] = "、";

// Save image.
inline constexpr const char kSaveImageTitle[] = "画像の保存";
inline constexpr const char kPngFilterName[] = "PNG (*.png)";
inline constexpr const char kPngFilterPattern[] = "*.png";
inline constexpr const char kJpegFilterName[] = "JPEG (*.jpg; *.jpeg)";
inline constexpr const char kJpegFilterPattern[] = "*.jpg;*.jpeg";
inline constexpr const char kBitmapFilterName[] = "BITMAP(*.bmp)";
inline constexpr const char kBitmapFilterPattern[] = "*.bmp";

// The platform's question before a save replaces a file (%1: the file name).
inline constexpr const char kReplaceFileQuestion[] = "%1 は既に存在します。\n上書きしますか?";

// The caption of a new work area's view.
inline constexpr const char kNewFileTitle[] = "newfile";

// File dialogs.
inline constexpr const char kOpenDataTitle[] = "ﾃﾞｰﾀを開く";
inline constexpr const char kSaveDataTitle[] = "ﾃﾞｰﾀの保存";
inline constexpr const char kOpenFilterName[] = "stl,vrml file";
inline constexpr const char kOpenFilterPattern[] = "*.stl;*.wrl";
inline constexpr const char kStlFilterName[] = "STL (*.stl)";
inline constexpr const char kStlFilterPattern[] = "*.stl";
inline constexpr const char kVrmlFilterName[] = "VRML (*.wrl)";
inline constexpr const char kVrmlFilterPattern[] = "*.wrl";
// The Open dialog's first filter names every readable format, as the second,
// "stl,vrml file", names two: their names in lower case, joined by commas,
// then this word.
inline constexpr const char kFormatsFilterWord[] = " file";
inline constexpr const char kBinaryStlFilterName[] = "binary STL (*.stl)";

// The file dialogs' detail view: the type of a folder; of a file, by its
// ending (%1: the ending in capitals) unless the ending has a name of its own
// below; of a file without an ending. Sizes in whole kilobytes, rounded up
// (%1: the count with digit grouping).
inline constexpr const char kFolderType[] = "ﾌｧｲﾙ ﾌｫﾙﾀﾞｰ";
inline constexpr const char kFileTypeFormat[] = "%1 ﾌｧｲﾙ";
inline constexpr const char kPlainFileType[] = "ﾌｧｲﾙ";
struct NamedFileType {
  const char* ending;  // in small letters, without the dot
  const char* type;
};
inline constexpr NamedFileType kNamedFileTypes[] = {{"stl", "STL ﾌｧｲﾙ"}, {"wrl", "VRML ﾌｧｲﾙ"}};
inline constexpr const char kKilobytesFormat[] = "%1 KB";

}  // namespace ketmo::text
