#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "mesh/affine_placement.h"
#include "mesh/mesh_model.h"
#include "mesh/xml_stream.h"

// The streamed reading of the XML parts of a 3MF package: the package's
// relationships (which part is the model) and model parts (objects, their
// meshes and components, the build). Materials, colours, metadata and other
// extensions' elements are passed over.

namespace ketmo {

struct ModelTriangle {
  int32_t v[3];
};

// A component or a build item: an object of some model part, placed.
struct ObjectUse {
  int32_t objectId;
  int32_t part;  // a number of PartNames
  AffinePlacement placement;
};

// One <object>: its mesh and components, as ranges of its part's arrays.
struct ModelObject {
  int32_t id;
  size_t firstVertex, vertexCount;
  size_t firstTriangle, triangleCount;
  size_t firstComponent, componentCount;
};

struct ModelPart {
  std::string unit;  // the model's unit attribute; empty when it has none
  uint32_t passedOver = 0;   // PassedOver flags of the resources passed over
  int64_t namedObjects = 0;  // objects with a name
  std::vector<MeshNode> vertices;
  std::vector<ModelTriangle> triangles;
  std::vector<ObjectUse> components;
  std::vector<ModelObject> objects;
  std::vector<ObjectUse> items;
};

// The model parts a package refers to, numbered as they are first named.
// Names are zip entry names: without the leading '/' of a part name.
class PartNames {
 public:
  int32_t Number(const char* partName);
  const std::vector<std::string>& Names() const { return m_names; }

 private:
  std::vector<std::string> m_names;
  std::unordered_map<std::string, int32_t> m_numbers;  // by the name in lower case
};

// A part name ("/3D/3dmodel.model") as a zip entry name ("3D/3dmodel.model").
std::string EntryName(const char* partName);

// The package relationships (_rels/.rels): the target of the one that names
// the 3D model.
class RelationshipsXml : public XmlStream {
 public:
  RelationshipsXml() : XmlStream("_rels/.rels") {}
  // The entry name of the model part; empty when no relationship names one.
  const std::string& ModelEntry() const { return m_modelEntry; }

 private:
  void StartElement(const char* name, const char** attributes) override;
  void EndElement(const char*) override {}
  std::string m_modelEntry;
};

// One model part, collected into `part`; components and items that name
// another part through the production extension's p:path get its number.
class ModelXml : public XmlStream {
 public:
  ModelXml(const std::string& entryName, int32_t partNumber, ModelPart& part, PartNames& names)
      : XmlStream(entryName), m_partNumber(partNumber), m_part(part), m_names(names) {}
  // Checks at the end of the document that it had a <model> root.
  bool Finish();

 private:
  enum class Element { kNone, kModel, kResources, kObject, kMesh, kVertices, kVertex, kTriangles, kTriangle,
                       kComponents, kComponent, kBuild, kItem };
  void StartElement(const char* name, const char** attributes) override;
  void EndElement(const char* name) override;
  Element Child(const char* name) const;
  void StartModel(const char** attributes);
  void StartObject(const char** attributes);
  void AddVertex(const char** attributes);
  void AddTriangle(const char** attributes);
  bool ReadUse(const char** attributes, const char* what, ObjectUse& use);
  void EndMesh();

  int32_t m_partNumber;
  ModelPart& m_part;
  PartNames& m_names;
  std::vector<Element> m_open;  // the elements of interest now open
  int64_t m_skipDepth = 0;      // > 0 inside an element passed over
  bool m_sawModel = false;
};

}  // namespace ketmo
