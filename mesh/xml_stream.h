#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Streamed XML with expat for the parts of a 3MF package: the document is fed
// in pieces as it is inflated and never held whole. Files from untrusted places
// may carry a document type declaration with entities that expand without
// bound, so any DOCTYPE stops the parse at once. Element names arrive as
// "namespace local" (a space between), or just "local" without a namespace.

struct XML_ParserStruct;

namespace ketmo {

class XmlStream {
 public:
  // `document` names the part in problem phrases ("3D/3dmodel.model").
  explicit XmlStream(std::string document);
  virtual ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Parses the next piece; `last` ends the document. False once the document
  // is refused (Problem says why) or memory ran out (OutOfMemory).
  bool Feed(const char* data, size_t size, bool last);

  const std::string& Problem() const { return m_problem; }
  bool OutOfMemory() const { return m_outOfMemory; }

 protected:
  // `attributes` are name/value pairs ending with a null name. The handlers
  // may call Refuse; they must not throw (expat is C): a std::bad_alloc they
  // let out is caught and turned into OutOfMemory.
  virtual void StartElement(const char* name, const char** attributes) = 0;
  virtual void EndElement(const char* name) = 0;

  // Stops the parse with "DOCUMENT line N: what".
  void Refuse(const std::string& what);
  int64_t Line() const;

 private:
  static void OnStart(void* self, const char* name, const char** attributes);
  static void OnEnd(void* self, const char* name);
  static void OnDoctype(void* self, const char* name, const char* systemId, const char* publicId, int internal);
  static void OnEntity(void* self, const char* name, int parameter, const char* value, int length,
                       const char* base, const char* systemId, const char* publicId, const char* notation);
  void RefuseDeclarations();
  void Stop();

  XML_ParserStruct* m_parser;
  std::string m_document;
  std::string m_problem;
  bool m_outOfMemory = false;
};

// The local part of an element or attribute name ("model" of "ns model").
const char* LocalName(const char* name);
// Whether the name is `local` in namespace `space` (or in none, when `space` is null).
bool IsName(const char* name, const char* space, const char* local);

}  // namespace ketmo
