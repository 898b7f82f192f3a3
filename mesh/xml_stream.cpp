/*
 * Drives an expat parser over a document fed in pieces and passes its elements to the virtual
 * handlers of a derived class. The static callbacks get the object back from expat's user data. A
 * recorded problem or exhausted memory is final: later Feed calls return false and element
 * callbacks do nothing. The callbacks catch std::bad_alloc, since it must not unwind through
 * expat's C code.
 */
#include "mesh/xml_stream.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <new>

namespace ketmo {

// The space given to expat as separator is the one LocalName and IsName split at, so they must
// change together.
XmlStream::XmlStream(std::string document)
    : m_parser(XML_ParserCreateNS(nullptr, ' ')), m_document(std::move(document)) {
  if (!m_parser) throw std::bad_alloc();
  XML_SetUserData(m_parser, this);
  XML_SetElementHandler(m_parser, &OnStart, &OnEnd);
  XML_SetStartDoctypeDeclHandler(m_parser, &OnDoctype);
  XML_SetEntityDeclHandler(m_parser, &OnEntity);
}

XmlStream::~XmlStream() { XML_ParserFree(m_parser); }

bool XmlStream::Feed(const char* data, size_t size, bool last) {
  if (!m_problem.empty() || m_outOfMemory) return false;
  while (true) {
    // XML_Parse takes an int length: hand over larger pieces in parts.
    const size_t piece = size > size_t(INT_MAX) ? size_t(INT_MAX) : size;
    // Only the last part may end the document: 3 GiB with `last` set goes in as 2147483647 bytes,
    // not final, then 1073741825, final. An empty last piece still makes one call, which ends the
    // document.
    const bool end = last && piece == size;
    if (XML_Parse(m_parser, data, int(piece), end ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      // A stop from inside a callback also makes XML_Parse fail; the reason recorded there is kept
      // instead of expat's own error text.
      if (m_outOfMemory || !m_problem.empty()) return false;
      const XML_Error code = XML_GetErrorCode(m_parser);
      if (code == XML_ERROR_NO_MEMORY) {
        m_outOfMemory = true;
        return false;
      }
      m_problem = m_document + " line " + std::to_string(XML_GetCurrentLineNumber(m_parser)) +
                  ": " + XML_ErrorString(code);
      return false;
    }
    data += piece;
    size -= piece;
    if (size == 0) return true;
  }
}

void XmlStream::Refuse(const std::string& what) {
  // The first problem wins; a later one does not overwrite it.
  if (m_problem.empty()) m_problem = m_document + " line " + std::to_string(Line()) + ": " + what;
  Stop();
}

int64_t XmlStream::Line() const { return int64_t(XML_GetCurrentLineNumber(m_parser)); }

// XML_FALSE makes the stop final, so the parser cannot be resumed.
void XmlStream::Stop() { XML_StopParser(m_parser, XML_FALSE); }

// Expat still reports the rest of the current token after a stop (the end of
// an empty element): a refused document must not reach the handlers again.
void XmlStream::OnStart(void* self, const char* name, const char** attributes) {
  auto* stream = static_cast<XmlStream*>(self);
  if (!stream->m_problem.empty() || stream->m_outOfMemory) return;
  try {
    stream->StartElement(name, attributes);
  } catch (const std::bad_alloc&) {
    stream->m_outOfMemory = true;
    stream->Stop();
  }
}

void XmlStream::OnEnd(void* self, const char* name) {
  auto* stream = static_cast<XmlStream*>(self);
  if (!stream->m_problem.empty() || stream->m_outOfMemory) return;
  try {
    stream->EndElement(name);
  } catch (const std::bad_alloc&) {
    stream->m_outOfMemory = true;
    stream->Stop();
  }
}

// A 3MF part never needs a document type; refusing every one keeps entity
// expansion ("billion laughs") and external entities out before they start.
void XmlStream::OnDoctype(void* self, const char*, const char*, const char*, int) {
  static_cast<XmlStream*>(self)->RefuseDeclarations();
}

void XmlStream::OnEntity(void* self, const char*, int, const char*, int, const char*, const char*, const char*,
                         const char*) {
  static_cast<XmlStream*>(self)->RefuseDeclarations();
}

void XmlStream::RefuseDeclarations() {
  // Refuse can run out of memory while building its text, before it reaches Stop; the catch then
  // stops the parser.
  try {
    Refuse("entity and document type declarations are refused");
  } catch (const std::bad_alloc&) {
    m_outOfMemory = true;
    Stop();
  }
}

const char* LocalName(const char* name) {
  const char* space = std::strrchr(name, ' ');
  return space ? space + 1 : name;
}

bool IsName(const char* name, const char* space, const char* local) {
  const char* separator = std::strrchr(name, ' ');
  if (!separator) return space == nullptr && std::strcmp(name, local) == 0;
  if (!space) return false;
  const size_t spaceLength = std::strlen(space);
  // Comparing lengths first keeps a mere prefix from matching: namespace "ab" has 2 bytes, the one
  // in "abc x" has 3.
  return size_t(separator - name) == spaceLength && std::memcmp(name, space, spaceLength) == 0 &&
         std::strcmp(separator + 1, local) == 0;
}

}  // namespace ketmo
