#pragma once

// Texts shown to the user, verbatim (UTF-8, half-width katakana as designed).

namespace ketmo::text {

inline constexpr const char kAppTitle[] = "Ketmo ver.1.09";
inline constexpr const char kOutOfMemory[] = "ﾒﾓﾘｰ不足です";

}  // namespace ketmo::text
