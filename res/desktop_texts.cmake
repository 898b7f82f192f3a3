# The Japanese texts of the desktop entry and the AppStream metainfo, which the
# packaging fills into its templates.
set(KETMO_DESKTOP_GENERIC_NAME_JA "メッシュビューア")
set(KETMO_DESKTOP_COMMENT_JA "三角形・四角形メッシュ (STL, VRML) の表示と簡単な編集")
set(KETMO_DESKTOP_KEYWORDS_JA "STL;VRML;WRL;メッシュ;3D;モデル;ビューア;")
set(KETMO_METAINFO_SUMMARY_JA "三角形・四角形メッシュの表示と簡単な編集")
