#include "mesh/threemf_reader.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "mesh/memory_guard.h"
#include "mesh/model_xml.h"
#include "mesh/read_only_file.h"
#include "mesh/zip_package.h"

namespace {

using ketmo::AffinePlacement;
using ketmo::ModelObject;
using ketmo::ModelPart;
using ketmo::ZipPackage;

constexpr char kRelationshipsEntry[] = "_rels/.rels";
constexpr char kDefaultModelEntry[] = "3D/3dmodel.model";
// Placing an instance costs a little even when it adds only a few nodes: a
// small file of components nested deep must not keep the reader busy for long.
constexpr uint64_t kMostInstances = uint64_t(1) << 26;
// A build places copies of what the package holds: a plate of a thousand
// copies of a part, or hundreds of copies of a large one, is a real project,
// but components that place components multiply without end, and a few
// hundred bytes can place billions of triangles. What a build places is
// bounded by what the package holds: at most this many times the triangles of
// its meshes, and at most this many triangles for each byte of the package (a
// slicer's package takes several bytes for each triangle of its own).
constexpr uint64_t kMostCopies = 10000;
constexpr uint64_t kMostTrianglesPerByte = 1000;

// a * b, or UINT64_MAX where the product does not fit.
uint64_t SaturatedProduct(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// Why a read stopped short of a model.
enum class Outcome { kRead, kFailed, kStopped };

// Inflates one XML part through its parser.
Outcome ParsePart(ZipPackage& package, int64_t entry, ketmo::XmlStream& xml, std::string& problem) {
  const ZipPackage::Result result = package.Inflate(
      entry, [&](const char* data, size_t size, bool last) { return xml.Feed(data, size, last); }, problem);
  if (xml.OutOfMemory()) throw std::bad_alloc();
  if (result == ZipPackage::Result::kStopped) return Outcome::kStopped;
  if (result == ZipPackage::Result::kFailed) {
    if (problem.empty()) problem = xml.Problem();
    return Outcome::kFailed;
  }
  return Outcome::kRead;
}

// The model part: the one the package relationships name, else the usual name.
Outcome FindModelEntry(ZipPackage& package, std::string& entryName, std::string& problem) {
  const int64_t relationships = package.Locate(kRelationshipsEntry);
  if (relationships >= 0) {
    ketmo::RelationshipsXml xml;
    const Outcome outcome = ParsePart(package, relationships, xml, problem);
    if (outcome != Outcome::kRead) return outcome;
    if (!xml.ModelEntry().empty() && package.Locate(xml.ModelEntry()) >= 0) {
      entryName = xml.ModelEntry();
      return Outcome::kRead;
    }
  }
  if (package.Locate(kDefaultModelEntry) < 0) {
    problem = "the package holds no 3D model part";
    return Outcome::kFailed;
  }
  entryName = kDefaultModelEntry;
  return Outcome::kRead;
}

// Every object of every part, numbered across the parts, with the objects
// their components and the build items name.
struct ObjectGraph {
  std::vector<const ModelPart*> partOf;      // by global object
  std::vector<const ModelObject*> object;    // by global object
  std::vector<std::vector<int32_t>> usedBy;  // by part: the global object of each component
  std::vector<int32_t> itemObjects;          // the global object of each root build item
};

// Counts capped just above what the model can hold, so that sums over
// millions of instances cannot wrap.
struct Totals {
  uint64_t nodes = 0;
  uint64_t elements = 0;
  uint64_t instances = 0;

  void Add(const Totals& other) {
    nodes = std::min<uint64_t>(nodes + other.nodes, uint64_t(INT32_MAX) + 1);
    elements = std::min<uint64_t>(elements + other.elements, uint64_t(INT32_MAX) + 1);
    instances = std::min<uint64_t>(instances + other.instances, kMostInstances + 1);
  }
  bool Empty() const { return nodes == 0 && elements == 0; }
};

class ThreeMfReader {
 public:
  ThreeMfReader(const ketmo::ReadOnlyFile& file, ketmo::ProgressMeter& meter, MeshReadReport& report)
      : m_package(file, meter), m_meter(meter), m_report(report), m_packageBytes(file.Size()) {}

  int Read(MeshModel& model) {
    const Outcome outcome = Collect();
    if (outcome == Outcome::kStopped) return kReadCancelled;
    if (outcome == Outcome::kFailed || !Link() || !Count() || !WithinPackage()) return Fail(model);
    if (!m_meter.Admits({m_total.nodes, m_total.elements})) return kReadCancelled;
    if (AllocateMesh(model, int32_t(m_total.nodes), int32_t(m_total.elements)) != 0) {
      FreeMesh(model);
      return 1;
    }
    Place(model);
    ComputeBounds(model);
    // A model that names no unit is in millimetres.
    const std::string& unit = m_parts[0].unit;
    m_report.unit = unit.empty() ? "millimeter" : unit;
    model.unit = UnitOfName(m_report.unit.c_str());
    m_report.passedOver = PassedOver();
    return 0;
  }

 private:
  int Fail(MeshModel& model) {
    FreeMesh(model);
    m_report.problem = m_problem;
    return 1;
  }

  // What the package holds that the mesh does not keep: the resources passed
  // over, and the names of its objects where it has several (the mesh is one).
  uint32_t PassedOver() const {
    uint32_t passed = 0;
    size_t objects = 0;
    int64_t named = 0;
    for (const ketmo::ModelPart& part : m_parts) {
      passed |= part.passedOver;
      objects += part.objects.size();
      named += part.namedObjects;
    }
    if (objects > 1 && named > 0) passed |= kPassedNames;
    return passed;
  }

  // Reads the model part and every part its components name, each once.
  Outcome Collect() {
    if (!m_package.Open(m_problem)) return Outcome::kFailed;
    std::string rootEntry;
    const Outcome found = FindModelEntry(m_package, rootEntry, m_problem);
    if (found != Outcome::kRead) return found;
    m_names.Number(rootEntry.c_str());
    // Parsing a part may name further parts: the list grows as it is walked.
    for (size_t p = 0; p < m_names.Names().size(); ++p) {
      const std::string name = m_names.Names()[p];
      const int64_t entry = m_package.Locate(name);
      if (entry < 0) {
        m_problem = "the model part " + name + " is missing";
        return Outcome::kFailed;
      }
      m_parts.emplace_back();
      ketmo::ModelXml xml(name, int32_t(p), m_parts.back(), m_names);
      const Outcome outcome = ParsePart(m_package, entry, xml, m_problem);
      if (outcome != Outcome::kRead) return outcome;
      if (!xml.Finish()) {
        m_problem = xml.Problem();
        return Outcome::kFailed;
      }
    }
    return Outcome::kRead;
  }

  // Finds the object every component and build item names.
  bool Link() {
    std::vector<std::unordered_map<int32_t, int32_t>> byId(m_parts.size());
    for (size_t p = 0; p < m_parts.size(); ++p) {
      for (const ModelObject& object : m_parts[p].objects) {
        const int32_t global = int32_t(m_graph.object.size());
        if (!byId[p].emplace(object.id, global).second) {
          m_problem = m_names.Names()[p] + ": object id " + std::to_string(object.id) + " is declared twice";
          return false;
        }
        m_graph.object.push_back(&object);
        m_graph.partOf.push_back(&m_parts[p]);
      }
    }
    auto resolve = [&](const ketmo::ObjectUse& use, const std::string& user, int32_t& global) {
      const auto it = byId[size_t(use.part)].find(use.objectId);
      if (it != byId[size_t(use.part)].end()) {
        global = it->second;
        return true;
      }
      m_problem = user + " refers to object " + std::to_string(use.objectId) + ", which " +
                  m_names.Names()[size_t(use.part)] + " does not hold";
      return false;
    };
    m_graph.usedBy.resize(m_parts.size());
    for (size_t p = 0; p < m_parts.size(); ++p) {
      const ModelPart& part = m_parts[p];
      m_graph.usedBy[p].resize(part.components.size());
      for (const ModelObject& object : part.objects) {
        for (size_t c = object.firstComponent; c < object.firstComponent + object.componentCount; ++c) {
          const std::string user = m_names.Names()[p] + ": a component of object " + std::to_string(object.id);
          if (!resolve(part.components[c], user, m_graph.usedBy[p][c])) return false;
        }
      }
    }
    // Only the model part's build is the build; other parts' items are not placed.
    for (const ketmo::ObjectUse& item : m_parts[0].items) {
      int32_t global;
      if (!resolve(item, "a build item", global)) return false;
      m_graph.itemObjects.push_back(global);
    }
    return true;
  }

  int32_t ComponentObject(int32_t global, size_t k) const {
    const ModelObject& object = *m_graph.object[size_t(global)];
    const size_t part = size_t(m_graph.partOf[size_t(global)] - m_parts.data());
    return m_graph.usedBy[part][object.firstComponent + k];
  }

  // What each object adds when placed, children first, without recursion:
  // nesting may be as deep as the file is long. A cycle is refused.
  bool Count() {
    enum : uint8_t { kNew, kOpen, kDone };
    std::vector<uint8_t> state(m_graph.object.size(), kNew);
    m_totals.assign(m_graph.object.size(), Totals{});
    std::vector<std::pair<int32_t, size_t>> stack;  // object, next component
    for (int32_t root : m_graph.itemObjects) {
      if (state[size_t(root)] == kNew) {
        state[size_t(root)] = kOpen;
        stack.push_back({root, 0});
      }
      while (!stack.empty()) {
        auto& [global, next] = stack.back();
        const ModelObject& object = *m_graph.object[size_t(global)];
        if (next < object.componentCount) {
          const int32_t child = ComponentObject(global, next++);
          if (state[size_t(child)] == kOpen) {
            m_problem = "object " + std::to_string(m_graph.object[size_t(child)]->id) +
                        " contains itself through its components";
            return false;
          }
          if (state[size_t(child)] == kNew) {
            state[size_t(child)] = kOpen;
            stack.push_back({child, 0});
          }
          continue;
        }
        Totals own{object.vertexCount, object.triangleCount, 1};
        for (size_t k = 0; k < object.componentCount; ++k) {
          const Totals& child = m_totals[size_t(ComponentObject(global, k))];
          if (!child.Empty()) own.Add(child);
        }
        m_totals[size_t(global)] = own;
        state[size_t(global)] = kDone;
        stack.pop_back();
      }
      const Totals& placed = m_totals[size_t(root)];
      if (!placed.Empty()) m_total.Add(placed);
    }
    if (m_total.nodes > uint64_t(INT32_MAX) || m_total.elements > uint64_t(INT32_MAX)) {
      m_problem = "the build places more than 2147483647 nodes or triangles";
      return false;
    }
    if (m_total.instances > kMostInstances) {
      m_problem = "the build places more than " + std::to_string(kMostInstances) + " object instances";
      return false;
    }
    if (m_total.elements == 0) {
      m_problem = "the build places no triangles";
      return false;
    }
    return true;
  }

  // Whether the build places no more than the package's size allows; Count
  // has bounded the total by the model's int32 counts, so it is exact here.
  bool WithinPackage() {
    uint64_t own = 0;
    for (const ModelPart& part : m_parts) own += part.triangles.size();
    const uint64_t placed = m_total.elements;
    if (placed <= SaturatedProduct(own, kMostCopies) &&
        placed <= SaturatedProduct(m_packageBytes, kMostTrianglesPerByte)) {
      return true;
    }
    m_problem = "the build places " + std::to_string(placed) + " triangles from a package of " +
                std::to_string(m_packageBytes) + " bytes";
    return false;
  }

  // Every build item, and every component inside it, adds its placed copy.
  void Place(MeshModel& model) {
    int32_t node = 0;
    int32_t element = 0;
    std::vector<std::pair<int32_t, AffinePlacement>> stack;
    for (size_t i = 0; i < m_graph.itemObjects.size(); ++i) {
      if (m_totals[size_t(m_graph.itemObjects[i])].Empty()) continue;
      stack.push_back({m_graph.itemObjects[i], m_parts[0].items[i].placement});
      while (!stack.empty()) {
        const auto [global, placement] = stack.back();
        stack.pop_back();
        const ModelObject& object = *m_graph.object[size_t(global)];
        const ModelPart& part = *m_graph.partOf[size_t(global)];
        const int32_t base = node;
        for (size_t v = 0; v < object.vertexCount; ++v) {
          model.nodes[node++] = ketmo::Place(placement, part.vertices[object.firstVertex + v]);
        }
        const bool mirrored = ketmo::Mirrors(placement);
        for (size_t t = 0; t < object.triangleCount; ++t) {
          const ketmo::ModelTriangle& triangle = part.triangles[object.firstTriangle + t];
          MeshElement& stored = model.elements[element++];
          for (int c = 0; c < 3; ++c) stored.indices[mirrored ? 2 - c : c] = base + triangle.v[c];
          stored.cornerCount = 3;
        }
        // Pushed last to first, so that components are placed in file order.
        for (size_t k = object.componentCount; k-- > 0;) {
          const int32_t child = ComponentObject(global, k);
          if (m_totals[size_t(child)].Empty()) continue;
          const ketmo::ObjectUse& use = part.components[object.firstComponent + k];
          stack.push_back({child, ketmo::Compose(use.placement, placement)});
        }
      }
    }
    model.nodeCount = node;
    model.elementCount = element;
  }

  ZipPackage m_package;
  ketmo::ProgressMeter& m_meter;
  MeshReadReport& m_report;
  uint64_t m_packageBytes;
  std::string m_problem;
  ketmo::PartNames m_names;
  std::vector<ModelPart> m_parts;  // numbered as m_names
  ObjectGraph m_graph;
  std::vector<Totals> m_totals;  // by global object
  Totals m_total;
};

}  // namespace

int Read3mf(const char* path, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  MeshReadReport unused;
  if (!report) report = &unused;
  *report = MeshReadReport{};
  const ketmo::ReadOnlyFile file(path, observer);
  if (!file.IsOpen()) return file.FailureResult();
  return Read3mf(file, model, observer, report);
}

int Read3mf(const ketmo::ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  MeshReadReport unused;
  if (!report) report = &unused;
  *report = MeshReadReport{};
  ketmo::ProgressMeter meter(observer, file.Size());
  return ketmo::ReadWithinMemory(model, [&] {
    ThreeMfReader reader(file, meter, *report);
    const int result = reader.Read(model);
    if (result == kReadCancelled) FreeMesh(model);
    return result;
  });
}
