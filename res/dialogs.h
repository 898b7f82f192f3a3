#pragma once

#include <span>

// The layouts of the two dialogs: caption, font, size and controls in
// template order (which is also the tab order), positions in dialog units.

namespace ketmo {

enum class ControlKind { DefaultButton, Button, GroupBox, ComboBox, Static, StaticNoPrefix, Icon };

struct DialogControl {
  int id;  // -1 for a control without an id
  ControlKind kind;
  const char* text;
  int x, y, width, height;
};

struct DialogTemplate {
  int resourceId;
  const char* caption;
  const char* fontFace;
  int fontPoints;
  int width, height;
  std::span<const DialogControl> controls;
};

inline constexpr const char kTemplateFontFace[] = "ＭＳ Ｐゴシック";
// Stands in where the template's face is missing.
inline constexpr const char kFallbackFontFace[] = "Noto Sans CJK JP";

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_LINK_WEB = 1000;
inline constexpr int IDC_LINK_MAIL = 1001;
inline constexpr int IDC_DISPLAY_MODE = 1002;
inline constexpr int IDC_FACE_COLOR = 1003;
inline constexpr int IDC_WIRE_COLOR = 1004;
inline constexpr int IDC_BACK_COLOR = 1005;

namespace dialog_detail {
inline constexpr DialogControl kSettingsControls[] = {
    {IDOK, ControlKind::DefaultButton, "OK", 7, 118, 50, 14},
    {IDCANCEL, ControlKind::Button, "ｷｬﾝｾﾙ", 65, 118, 50, 14},
    {-1, ControlKind::GroupBox, "表示の種類", 7, 7, 108, 34},
    {IDC_DISPLAY_MODE, ControlKind::ComboBox, "", 13, 21, 97, 87},
    {-1, ControlKind::GroupBox, "色の設定", 7, 49, 108, 58},
    {-1, ControlKind::Static, "面", 13, 62, 13, 10},
    {IDC_FACE_COLOR, ControlKind::ComboBox, "", 53, 60, 56, 172},
    {-1, ControlKind::Static, "ﾜｲﾔｰﾌﾚｰﾑ", 13, 77, 38, 10},
    {IDC_WIRE_COLOR, ControlKind::ComboBox, "", 53, 74, 56, 154},
    {-1, ControlKind::Static, "背景", 13, 91, 25, 10},
    {IDC_BACK_COLOR, ControlKind::ComboBox, "", 53, 88, 56, 140},
};
}  // namespace dialog_detail

inline constexpr DialogTemplate kSettingsTemplate = {130, "設定", kTemplateFontFace, 9, 122, 139,
                                                     dialog_detail::kSettingsControls};

// The Settings dialog's list items, in the order of the values they stand for.
inline constexpr const char* kDisplayModeItems[] = {
    "ﾎﾟﾘｺﾞﾝ(片面)", "ﾎﾟﾘｺﾞﾝ(片面) + ﾜｲﾔｰﾌﾚｰﾑ", "ﾎﾟﾘｺﾞﾝ(両面)", "ﾎﾟﾘｺﾞﾝ(両面) + ﾜｲﾔｰﾌﾚｰﾑ", "ﾜｲﾔｰﾌﾚｰﾑ",
};
inline constexpr const char* kColorItems[] = {"白", "赤", "紫", "黄", "緑", "水色", "青", "ｸﾞﾚｰ", "黒"};

}  // namespace ketmo

#include "res/about_settings.h"

namespace ketmo {

namespace dialog_detail {
inline constexpr DialogControl kAboutControls[] = {
    {-1, ControlKind::Icon, "", 59, 7, 20, 20},
    {-1, ControlKind::StaticNoPrefix, "Ketmo version 1.09", 38, 38, 63, 8},
    {-1, ControlKind::Static, kAboutCopyright, 23, 51, 92, 8},
    {IDOK, ControlKind::DefaultButton, "OK", 44, 96, 50, 14},
    {IDC_LINK_WEB, ControlKind::Static, kAboutWebShown, 8, 64, 122, 8},
    {IDC_LINK_MAIL, ControlKind::Static, kAboutMailShown, 31, 77, 75, 8},
};
}  // namespace dialog_detail

inline constexpr DialogTemplate kAboutTemplate = {100, "ﾊﾞｰｼﾞｮﾝ情報", kTemplateFontFace, 9, 139, 117,
                                                  dialog_detail::kAboutControls};

}  // namespace ketmo
