/*
 * Collects the contents of 3MF package XML from the start and end callbacks of a streaming parser.
 * RelationshipsXml finds the entry name of the model part; ModelXml then fills a ModelPart, using
 * a stack of open elements to decide what a tag means and a depth counter to pass over foreign
 * subtrees. Objects own no arrays: they note where their range begins when they open and how long
 * it is when they close. Parts named by path get their numbers from a PartNames shared by
 * reference. Finish is to be called once the document has ended.
 */
#include "mesh/model_xml.h"

#include <climits>
#include <cstring>
#include <string_view>

#include "mesh/length_unit.h"
#include "mesh/number_text.h"
#include "mesh/read_report.h"

namespace ketmo {
namespace {

constexpr char kCoreSpace[] = "http://schemas.microsoft.com/3dmanufacturing/core/2015/02";
constexpr char kProductionSpace[] = "http://schemas.microsoft.com/3dmanufacturing/production/2015/06";
constexpr char kModelRelationship[] = "http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as 3MF writes it: [sign] digits [. digits] [e [sign] digits]. Text
// that is not one must not read as 0, as atof would take it.
bool IsNumber(const char* p, const char* end) { return IsDecimalNumber(p, size_t(end - p)); }

// The one number of an attribute, blanks around it allowed.
bool ReadNumber(const char* text, double& value) {
  while (IsBlank(*text)) ++text;
  const char* end = text;
  while (*end && !IsBlank(*end)) ++end;
  const char* rest = end;
  while (IsBlank(*rest)) ++rest;
  // Rejects a second token and an empty attribute alike: " 1.5 " reads as 1.5, while "1 2" and ""
  // fail and leave value untouched.
  if (*rest || !IsNumber(text, end)) return false;
  value = ParseDouble(text, size_t(end - text));
  return true;
}

// A non-negative index or id; values beyond the 32-bit range saturate, so
// that they fail the range checks that follow.
bool ReadIndex(const char* text, int32_t& value) {
  while (IsBlank(*text)) ++text;
  const char* end = text;
  while (IsDigit(*end)) ++end;
  const char* rest = end;
  while (IsBlank(*rest)) ++rest;
  // Only digits are accepted, so "-1" and "+1" fail here and a value that was read is never
  // negative.
  if (end == text || *rest) return false;
  value = ParseInt(text, size_t(end - text));
  return true;
}

// Twelve numbers separated by blanks.
bool ReadPlacement(const char* text, AffinePlacement& placement) {
  const char* p = text;
  for (double& value : placement.m) {
    while (IsBlank(*p)) ++p;
    const char* end = p;
    while (*end && !IsBlank(*end)) ++end;
    // With too few numbers p stays on the terminating NUL, the token is empty and fails this test.
    // A thirteenth number is caught by the final check for the end of the text. On failure the
    // placement may be partly overwritten.
    if (!IsNumber(p, end)) return false;
    value = ParseDouble(p, size_t(end - p));
    p = end;
  }
  while (IsBlank(*p)) ++p;
  return *p == '\0';
}

// What a resource beside the objects holds (materials, colours and textures
// of the core and the materials extension), as MeshReadReport's PassedOver.
uint32_t PassedOverBy(const char* resource) {
  const std::string_view name = resource;
  if (name == "colorgroup") return kPassedColours;
  if (name == "texture2dgroup" || name == "texture2d") return kPassedTextureCoordinates;
  if (name == "basematerials" || name == "compositematerials" || name == "multiproperties") return kPassedMaterials;
  // Other resources are skipped as well, but leave no flag in the report.
  return 0;
}

// Attribute names without a namespace are one or a few letters: compare them
// without building strings, since every vertex has three.
bool Is(const char* name, const char* plain) { return std::strcmp(name, plain) == 0; }

// Changes ASCII letters only, whatever the locale; the bytes of UTF-8 names outside ASCII stay as
// they are.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string EntryName(const char* partName) {
  while (*partName == '/') ++partName;
  return partName;
}

int32_t PartNames::Number(const char* partName) {
  std::string name = EntryName(partName);
  // Part names are compared without regard to case.
  const auto [it, added] = m_numbers.emplace(Lower(name), int32_t(m_names.size()));
  // A name is stored only when its key is new, so a number is also its index in Names() and the
  // first spelling is kept: "/3D/A.model" and then "/3d/a.model" yield one number and the name
  // "3D/A.model".
  if (added) m_names.push_back(std::move(name));
  return it->second;
}

void RelationshipsXml::StartElement(const char* name, const char** attributes) {
  // The first matching relationship wins; after it the rest of the document is ignored.
  if (!m_modelEntry.empty() || std::strcmp(LocalName(name), "Relationship") != 0) return;
  const char* type = nullptr;
  const char* target = nullptr;
  // Attributes arrive as name, value, name, value, ended by a null name, hence the step of two.
  for (const char** a = attributes; *a; a += 2) {
    if (Is(a[0], "Type")) type = a[1];
    if (Is(a[0], "Target")) target = a[1];
  }
  // The package's own relationships are relative to its root.
  if (type && target && std::strcmp(type, kModelRelationship) == 0) m_modelEntry = EntryName(target);
}

// Finds what a tag means below the innermost open element; kNone tells the caller to pass over it
// with all its content. The same name elsewhere, such as a vertex directly under mesh, is not
// recognised.
ModelXml::Element ModelXml::Child(const char* name) const {
  // Core elements, or elements of no namespace as hand-written files have them.
  const char* local = LocalName(name);
  if (!IsName(name, kCoreSpace, local) && !IsName(name, nullptr, local)) return Element::kNone;
  const Element parent = m_open.empty() ? Element::kNone : m_open.back();
  struct Rule {
    Element parent;
    const char* name;
    Element child;
  };
  // Each pair of parent and name occurs once, so the row order affects only speed: the vertex and
  // triangle rows, the bulk of a mesh, are met first. A kNone parent stands for the document root,
  // as skipped elements never reach m_open.
  static constexpr Rule kRules[] = {
      {Element::kVertices, "vertex", Element::kVertex},
      {Element::kTriangles, "triangle", Element::kTriangle},
      {Element::kNone, "model", Element::kModel},
      {Element::kModel, "resources", Element::kResources},
      {Element::kModel, "build", Element::kBuild},
      {Element::kResources, "object", Element::kObject},
      {Element::kObject, "mesh", Element::kMesh},
      {Element::kObject, "components", Element::kComponents},
      {Element::kMesh, "vertices", Element::kVertices},
      {Element::kMesh, "triangles", Element::kTriangles},
      {Element::kComponents, "component", Element::kComponent},
      {Element::kBuild, "item", Element::kItem},
  };
  for (const Rule& rule : kRules) {
    if (rule.parent == parent && std::strcmp(local, rule.name) == 0) return rule.child;
  }
  return Element::kNone;
}

void ModelXml::StartElement(const char* name, const char** attributes) {
  // Inside a skipped subtree only the nesting is counted: an unknown element with one child takes
  // the depth to 1, 2, 1 and 0, and m_open still ends with the parent when reading resumes.
  if (m_skipDepth > 0) {
    ++m_skipDepth;
    return;
  }
  const Element element = Child(name);
  if (element == Element::kNone) {
    // Its end still arrives after a refusal (expat ends an empty element at once).
    ++m_skipDepth;
    if (m_open.empty()) Refuse("the document is not a 3MF model");
    // Only direct children of resources are judged here; whatever lies inside them is already
    // under the skip count.
    if (!m_open.empty() && m_open.back() == Element::kResources) m_part.passedOver |= PassedOverBy(LocalName(name));
    return;
  }
  // Pushed before its handler runs, so that a handler that refuses still leaves an entry for
  // EndElement to pop.
  m_open.push_back(element);
  switch (element) {
    case Element::kModel: return StartModel(attributes);
    case Element::kObject: return StartObject(attributes);
    case Element::kMesh: {
      const ModelObject& object = m_part.objects.back();
      // An earlier mesh shows as arrays grown past the object's starting offsets, say 12 vertices
      // where the object began at 8. A second one cannot be taken in, since triangle indices count
      // from a single firstVertex.
      if (object.vertexCount != 0 || object.triangleCount != 0 ||
          m_part.vertices.size() != object.firstVertex || m_part.triangles.size() != object.firstTriangle) {
        return Refuse("object " + std::to_string(object.id) + " has more than one mesh");
      }
      return;
    }
    case Element::kVertex: return AddVertex(attributes);
    case Element::kTriangle: return AddTriangle(attributes);
    case Element::kComponent: {
      ObjectUse use;
      if (ReadUse(attributes, "component", use)) m_part.components.push_back(use);
      return;
    }
    case Element::kItem: {
      ObjectUse use;
      if (ReadUse(attributes, "build item", use)) m_part.items.push_back(use);
      return;
    }
    default: return;
  }
}

void ModelXml::EndElement(const char*) {
  if (m_skipDepth > 0) {
    --m_skipDepth;
    return;
  }
  // The name is not needed: XML nesting is strict, so the element ending is the last one opened.
  const Element element = m_open.back();
  m_open.pop_back();
  if (element == Element::kMesh) EndMesh();
  if (element == Element::kObject) {
    ModelObject& object = m_part.objects.back();
    // Items are only appended, so the growth since StartObject is the object's share. Until this
    // point the three counts are 0 and must not be relied on.
    object.vertexCount = m_part.vertices.size() - object.firstVertex;
    object.triangleCount = m_part.triangles.size() - object.firstTriangle;
    object.componentCount = m_part.components.size() - object.firstComponent;
  }
}

void ModelXml::StartModel(const char** attributes) {
  m_sawModel = true;
  for (const char** a = attributes; *a; a += 2) {
    if (!Is(a[0], "unit")) continue;
    // An unknown unit is refused instead of ignored, as the coordinates would otherwise have no
    // certain scale. Without the attribute, unit stays empty.
    if (UnitOfName(a[1]) == LengthUnit::kNone) return Refuse("the unit is not one of micron, millimeter, centimeter, inch, foot, meter");
    m_part.unit = a[1];
  }
}

void ModelXml::StartObject(const char** attributes) {
  ModelObject object{};
  bool hasId = false;
  for (const char** a = attributes; *a; a += 2) {
    // A malformed id counts as a missing one and gives the same refusal.
    if (Is(a[0], "id")) hasId = ReadIndex(a[1], object.id);
    if (Is(a[0], "name") && *a[1]) ++m_part.namedObjects;
  }
  if (!hasId) return Refuse("an object has no id");
  // The current array ends become the object's starts: after a first object with 8 vertices and 12
  // triangles, the second begins at 8 and 12. Objects cannot nest, so the ranges never overlap.
  object.firstVertex = m_part.vertices.size();
  object.firstTriangle = m_part.triangles.size();
  object.firstComponent = m_part.components.size();
  m_part.objects.push_back(object);
}

void ModelXml::AddVertex(const char** attributes) {
  const ModelObject& object = m_part.objects.back();
  const size_t count = m_part.vertices.size() - object.firstVertex;
  // Every index a triangle holds must fit the model's int32 indices.
  if (count >= size_t(INT32_MAX)) return Refuse("object " + std::to_string(object.id) + " has too many vertices");
  MeshNode node{};
  int found = 0;
  for (const char** a = attributes; *a; a += 2) {
    const char* n = a[0];
    if (n[0] < 'x' || n[0] > 'z' || n[1] != '\0') continue;
    double& value = n[0] == 'x' ? node.x : n[0] == 'y' ? node.y : node.z;
    if (!ReadNumber(a[1], value)) {
      return Refuse("vertex " + std::to_string(count) + " of object " + std::to_string(object.id) + ": " + n +
                    " is not a number");
    }
    // One bit per coordinate, x = 1, y = 2, z = 4, so 7 means that all three were given, in
    // whatever order.
    found |= 1 << (n[0] - 'x');
  }
  if (found != 7) {
    return Refuse("vertex " + std::to_string(count) + " of object " + std::to_string(object.id) +
                  " lacks a coordinate");
  }
  m_part.vertices.push_back(node);
}

void ModelXml::AddTriangle(const char** attributes) {
  const ModelObject& object = m_part.objects.back();
  const size_t count = m_part.triangles.size() - object.firstTriangle;
  if (count >= size_t(INT32_MAX)) return Refuse("object " + std::to_string(object.id) + " has too many triangles");
  ModelTriangle triangle{};
  int found = 0;
  for (const char** a = attributes; *a; a += 2) {
    const char* n = a[0];
    // The tests run left to right and stop at the first mismatch, so no character past the end of
    // a shorter name is read. Other attributes are ignored.
    if (n[0] != 'v' || n[1] < '1' || n[1] > '3' || n[2] != '\0') continue;
    if (!ReadIndex(a[1], triangle.v[n[1] - '1'])) {
      return Refuse("triangle " + std::to_string(count) + " of object " + std::to_string(object.id) + ": " + n +
                    " is not a vertex index");
    }
    found |= 1 << (n[1] - '1');
  }
  if (found != 7) {
    return Refuse("triangle " + std::to_string(count) + " of object " + std::to_string(object.id) +
                  " lacks a corner");
  }
  // Stored with indices relative to the object's own vertices and not yet checked: the triangles
  // may come before the vertices, so EndMesh does it.
  m_part.triangles.push_back(triangle);
}

bool ModelXml::ReadUse(const char** attributes, const char* what, ObjectUse& use) {
  // A use refers to its own part unless a path attribute of the production namespace names
  // another.
  use.part = m_partNumber;
  bool hasObject = false;
  for (const char** a = attributes; *a; a += 2) {
    if (Is(a[0], "objectid")) {
      hasObject = ReadIndex(a[1], use.objectId);
    } else if (Is(a[0], "transform")) {
      if (!ReadPlacement(a[1], use.placement)) {
        Refuse(std::string("the transform of a ") + what + " is not twelve numbers");
        return false;
      }
    } else if (IsName(a[0], kProductionSpace, "path")) {
      use.part = m_names.Number(a[1]);
    }
  }
  if (!hasObject) Refuse(std::string("a ") + what + " has no object id");
  // False keeps the caller from storing a use without an object.
  return hasObject;
}

void ModelXml::EndMesh() {
  const ModelObject& object = m_part.objects.back();
  // Taken from the array, because object.vertexCount is filled in only when the object closes.
  const size_t vertexCount = m_part.vertices.size() - object.firstVertex;
  for (size_t t = object.firstTriangle; t < m_part.triangles.size(); ++t) {
    for (int32_t v : m_part.triangles[t].v) {
      // Also catches indices saturated by ReadIndex: AddVertex allows at most INT32_MAX vertices,
      // so the highest valid index is one less than that.
      if (size_t(v) >= vertexCount) {
        return Refuse("triangle " + std::to_string(t - object.firstTriangle) + " of object " +
                      std::to_string(object.id) + " refers to vertex " + std::to_string(v) + " of " +
                      std::to_string(vertexCount));
      }
    }
  }
}

bool ModelXml::Finish() {
  // Refuses only when nothing was refused before, so the first reason is the one reported. Running
  // out of memory is asked for separately, and the part is usable only when this returns true.
  if (!m_sawModel && Problem().empty()) Refuse("the document is not a 3MF model");
  return Problem().empty() && !OutOfMemory();
}

}  // namespace ketmo
