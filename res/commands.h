#pragma once

#include <span>

// The command table: every command's number, its menu text where a menu
// carries it, its toolbar image, its prompt (shown in the status bar's message
// pane) and its tooltip.

// Command numbers, as the menus, the toolbar and the handlers know them.
enum CommandId : int {
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_CLOSE = 57602,
  ID_FILE_SAVE = 57603,  // Save image
  ID_APP_EXIT = 57665,
  ID_EDIT_COPY = 57634,
  ID_WINDOW_NEW = 57648,
  ID_WINDOW_ARRANGE = 57649,
  ID_WINDOW_CASCADE = 57650,
  ID_WINDOW_TILE_HORZ = 57651,
  ID_APP_ABOUT = 57664,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
  ID_VIEW_RESET = 32771,
  ID_MODE_FACES = 32772,
  ID_MODE_FACES_TWO_SIDED = 32774,
  ID_MODE_WIREFRAME = 32776,
  ID_MODE_FACES_WIRE = 32777,
  ID_MODE_FACES_TWO_SIDED_WIRE = 32778,
  ID_SETTINGS = 32780,
  ID_SAVE_DATA = 32781,
  ID_ELEMENT_FLIP = 32783,
  ID_ELEMENT_DELETE = 32784,
  ID_VIEW_MESH_CHECK = 32785,
  ID_EDIT_ORIENT = 32786,
  ID_EDIT_REMOVE_DEGENERATE = 32787,
  ID_EDIT_FILL_HOLES = 32788,
  ID_FILE_RELOAD = 32789,
  ID_VIEW_AUTO_RELOAD = 32790,
};

// Status bar indicators.
inline constexpr int ID_SEPARATOR = 0;
inline constexpr int ID_INDICATOR_NODES = 59143;
inline constexpr int ID_INDICATOR_ELEMENTS = 59144;

// Resource ids.
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_KETMOTYPE = 129;
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_SETTINGS = 130;

namespace ketmo {

struct CommandInfo {
  int id;
  const char* prompt;   // first field of the command's string
  const char* tooltip;  // second field
  int image;            // index of the toolbar image, -1 for none
};

inline constexpr CommandInfo kCommands[] = {
    {ID_FILE_NEW, "作業ｴﾘｱ作成", "作業ｴﾘｱ作成", 0},
    {ID_FILE_OPEN, "ﾌｧｲﾙを開く", "開く", 1},
    {ID_FILE_CLOSE, "作業中のﾌｧｲﾙを閉じる", "閉じる", -1},
    {ID_SAVE_DATA, "ﾃﾞｰﾀの保存", "ﾃﾞｰﾀの保存", 2},
    {ID_FILE_SAVE, "画像の保存", "画像保存", 3},
    {ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝの終了", "終了", -1},
    {ID_EDIT_COPY, "画像ﾃﾞｰﾀをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ", "ｺﾋﾟｰ", 4},
    {ID_SETTINGS, "設定", "設定", 5},
    {ID_VIEW_TOOLBAR, "ﾂｰﾙ ﾊﾞｰの 表示/非表示", "ﾂｰﾙ ﾊﾞｰの表示切り替え", -1},
    {ID_VIEW_STATUS_BAR, "ｽﾃｰﾀｽ ﾊﾞｰの 表示/非表示", "ｽﾃｰﾀｽ ﾊﾞｰの表示切り替え", -1},
    {ID_WINDOW_NEW, "作業中のｳｨﾝﾄﾞｳを複写して表示", "新規ｳｨﾝﾄﾞｳ", -1},
    {ID_WINDOW_CASCADE, "ｳｨﾝﾄﾞｳを重ねて表示", "重ねて表示", -1},
    {ID_WINDOW_TILE_HORZ, "ｳｨﾝﾄﾞｳを並べて表示", "並べて表示", -1},
    {ID_WINDOW_ARRANGE, "ｳｨﾝﾄﾞｳの下部にｱｲｺﾝを整列", "ｱｲｺﾝの整列", -1},
    {ID_APP_ABOUT, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示", "ﾊﾞｰｼﾞｮﾝ情報", -1},
    {ID_VIEW_RESET, "表示位置のﾘｾｯﾄ", "位置ﾘｾｯﾄ", 6},
    {ID_MODE_FACES, "ﾎﾟﾘｺﾞﾝ(片面照明)で表示する", "ﾎﾟﾘｺﾞﾝ(片面)", 7},
    {ID_MODE_FACES_WIRE, "ﾎﾟﾘｺﾞﾝ(片面照明) + ﾜｲﾔｰﾌﾚｰﾑで表示する", "ﾎﾟﾘｺﾞﾝ(片面) + ﾜｲﾔｰﾌﾚｰﾑ", 8},
    {ID_MODE_FACES_TWO_SIDED, "ﾎﾟﾘｺﾞﾝ(両面照明)で表示する", "ﾎﾟﾘｺﾞﾝ(両面)", 9},
    {ID_MODE_FACES_TWO_SIDED_WIRE, "ﾎﾟﾘｺﾞﾝ(両面照明) + ﾜｲﾔｰﾌﾚｰﾑで表示する", "ﾎﾟﾘｺﾞﾝ(両面) + ﾜｲﾔｰﾌﾚｰﾑ", 10},
    {ID_MODE_WIREFRAME, "ﾜｲﾔｰﾌﾚｰﾑで表示する", "ﾜｲﾔｰﾌﾚｰﾑ", 11},
    {ID_ELEMENT_FLIP, "要素の反転", "要素の反転", 12},
    {ID_ELEMENT_DELETE, "要素の削除", "要素の削除", 13},
    {ID_VIEW_MESH_CHECK, "ﾒｯｼｭの問題点を表示", "ﾒｯｼｭの検査", -1},
    {ID_EDIT_ORIENT, "要素の向きを隣の要素にそろえる", "向きをそろえる", -1},
    {ID_EDIT_REMOVE_DEGENERATE, "縮退要素と重複要素を削除", "縮退・重複要素の削除", -1},
    {ID_EDIT_FILL_HOLES, "開いた辺で囲まれた穴を三角形で埋める", "穴を埋める", -1},
    {ID_FILE_RELOAD, "作業中のﾌｧｲﾙを読み込み直す", "再読み込み", -1},
    {ID_VIEW_AUTO_RELOAD, "ﾌｧｲﾙが変更されたら自動で読み込み直す", "自動再読み込み", -1},
};

// The command's entry, or nullptr for a number that is not in the table.
constexpr const CommandInfo* FindCommand(int id) {
  for (const CommandInfo& command : kCommands) {
    if (command.id == id) return &command;
  }
  return nullptr;
}

// Menus: top-level popups and their items; command 0 is a separator.
struct MenuItem {
  int command;
  const char* text;
};

struct MenuPopup {
  const char* title;
  std::span<const MenuItem> items;
};

namespace menu_detail {
inline constexpr MenuItem kFileMain[] = {{ID_FILE_NEW, "作業ｴﾘｱ作成(&N)"}, {0, nullptr}, {ID_APP_EXIT, "終了(&X)"}};
inline constexpr MenuItem kView[] = {{ID_VIEW_TOOLBAR, "ﾂｰﾙ ﾊﾞｰ(&T)"}, {ID_VIEW_STATUS_BAR, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"}};
// Menu 129's View popup: the bars, then what concerns the active view.
inline constexpr MenuItem kViewWork[] = {{ID_VIEW_TOOLBAR, "ﾂｰﾙ ﾊﾞｰ(&T)"},
                                         {ID_VIEW_STATUS_BAR, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"},
                                         {0, nullptr},
                                         {ID_VIEW_MESH_CHECK, "ﾒｯｼｭの検査(&K)"},
                                         {ID_VIEW_AUTO_RELOAD, "自動再読み込み(&A)"}};
inline constexpr MenuItem kHelp[] = {{ID_APP_ABOUT, "ﾊﾞｰｼﾞｮﾝ情報(&A)..."}};
inline constexpr MenuItem kFileWork[] = {
    {ID_FILE_NEW, "作業ｴﾘｱ作成(&N)"}, {ID_FILE_OPEN, "開く(&O)"},       {ID_FILE_RELOAD, "再読み込み(&R)\tF5"},
    {ID_FILE_CLOSE, "閉じる(&C)"},
    {ID_SAVE_DATA, "ﾃﾞｰﾀの保存(&S)"}, {ID_FILE_SAVE, "画像の保存(&I)"}, {0, nullptr},
    {ID_APP_EXIT, "終了(&X)"}};
inline constexpr MenuItem kEdit[] = {{ID_EDIT_COPY, "ｺﾋﾟｰ(&C)"},
                                     {ID_EDIT_ORIENT, "向きをそろえる(&O)"},
                                     {ID_EDIT_REMOVE_DEGENERATE, "縮退・重複要素の削除(&D)"},
                                     {ID_EDIT_FILL_HOLES, "穴を埋める(&H)"}};
inline constexpr MenuItem kSettings[] = {{ID_SETTINGS, "設定(&S)"}};
inline constexpr MenuItem kWindow[] = {{ID_WINDOW_NEW, "新しいｳｨﾝﾄﾞｳを開く(&N)"},
                                       {ID_WINDOW_CASCADE, "重ねて表示(&C)"},
                                       {ID_WINDOW_TILE_HORZ, "並べて表示(&T)"},
                                       {ID_WINDOW_ARRANGE, "ｱｲｺﾝの整列(&A)"}};
}  // namespace menu_detail

// Menu 128, shown while no work area is open.
inline constexpr MenuPopup kMainMenu[] = {
    {"ﾌｧｲﾙ(&F)", menu_detail::kFileMain},
    {"表示(&V)", menu_detail::kView},
    {"ﾍﾙﾌﾟ(&H)", menu_detail::kHelp},
};

// Menu 129, shown while a work area is active. The list of open work areas
// goes under the Window popup.
inline constexpr MenuPopup kWorkAreaMenu[] = {
    {"ﾌｧｲﾙ(&F)", menu_detail::kFileWork}, {"編集(&E)", menu_detail::kEdit},
    {"設定(&S)", menu_detail::kSettings}, {"表示(&V)", menu_detail::kViewWork},
    {"ｳｨﾝﾄﾞｳ(&W)", menu_detail::kWindow}, {"ﾍﾙﾌﾟ(&H)", menu_detail::kHelp},
};
inline constexpr int kWindowPopupIndex = 4;

// Toolbar 128, left to right; 0 is a separator. The images are 16 x 15 each,
// in the order of the buttons.
inline constexpr int kToolbarButtons[] = {
    ID_FILE_NEW,       ID_FILE_OPEN,           0, ID_SAVE_DATA, ID_FILE_SAVE, ID_EDIT_COPY, 0, ID_SETTINGS, 0,
    ID_VIEW_RESET, 0,                      ID_MODE_FACES, ID_MODE_FACES_WIRE, ID_MODE_FACES_TWO_SIDED,
    ID_MODE_FACES_TWO_SIDED_WIRE,          ID_MODE_WIREFRAME, 0, ID_ELEMENT_FLIP, ID_ELEMENT_DELETE,
};
inline constexpr int kToolbarImageWidth = 16;
inline constexpr int kToolbarImageHeight = 15;
inline constexpr int kToolbarImageCount = 14;

}  // namespace ketmo
