# The Japanese texts of the desktop entry, the AppStream metainfo and the MIME
# definitions, which the packaging fills into its templates.
set(KETMO_DESKTOP_GENERIC_NAME_JA "メッシュビューア")
set(KETMO_DESKTOP_COMMENT_JA "三角形・四角形メッシュ (STL, VRML, OBJ, PLY, OFF, 3MF) の表示と簡単な編集")
set(KETMO_DESKTOP_KEYWORDS_JA "STL;VRML;WRL;OBJ;PLY;OFF;3MF;メッシュ;3D;モデル;ビューア;")
# The names of the file types the package defines for PLY and OFF.
set(KETMO_PLY_TYPE_JA "PLY ﾎﾟﾘｺﾞﾝ ﾒｯｼｭ")
set(KETMO_OFF_TYPE_JA "OFF ﾎﾟﾘｺﾞﾝ ﾒｯｼｭ")
set(KETMO_METAINFO_SUMMARY_JA "三角形・四角形メッシュの表示と簡単な編集")
