/*
 * Turns the set flag bits into names, joined in the table's order whatever the bits' values, and
 * puts that list into the middle of the question's text.
 */
#include "view/loss_question.h"

#include <string_view>

#include "mesh/read_report.h"
#include "res/strings.h"

namespace ketmo {

std::string LossQuestion(uint32_t passedOver) {
  static constexpr struct {
    uint32_t flag;
    const char* name;
  } kLosses[] = {
      {kPassedColours, text::kLostColours},
      {kPassedNormals, text::kLostNormals},
      {kPassedTextureCoordinates, text::kLostTextureCoordinates},
      {kPassedMaterials, text::kLostMaterials},
      {kPassedNames, text::kLostNames},
      {kPassedOtherProperties, text::kLostOtherProperties},
  };
  std::string names;
  for (const auto& loss : kLosses) {
    if ((passedOver & loss.flag) == 0) continue;
    if (!names.empty()) names += text::kLostSeparator;
    names += loss.name;
  }
  const std::string_view format = text::kLossQuestionFormat;
  // The text must hold a "%s": its two characters give way to the list, and a second one would
  // stay as it is.
  const size_t at = format.find("%s");
  return std::string(format.substr(0, at)) + names + std::string(format.substr(at + 2));
}

}  // namespace ketmo
