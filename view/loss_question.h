#pragma once

#include <cstdint>
#include <string>

namespace ketmo {

// The question Save data asks before it writes over the file the mesh was
// read from, naming what that file holds beside the mesh (PassedOver flags of
// MeshReadReport, at least one set) and would lose.
std::string LossQuestion(uint32_t passedOver);

}  // namespace ketmo
