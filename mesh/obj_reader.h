#pragma once

#include "mesh/mesh_model.h"
#include "mesh/read_observer.h"
#include "mesh/read_report.h"

// Wavefront OBJ: the `v` statements give the nodes, in file order, and the `f`
// statements the elements. What is read, and how:
// - `v x y z`: the first three numbers; a w or a colour after them is ignored.
//   A vertex with fewer than three numbers, or with one that is not wholly a
//   number (IsNumberText: "1,5" and "0x10" are not), makes the file unreadable.
// - `f` corners in any of the forms v, v/vt, v//vn, v/vt/vn: only the vertex
//   index is used. A positive index counts from the first vertex of the file
//   (1) and may refer to a vertex defined further down, as most programs
//   allow; a negative one counts back from the last vertex defined before the
//   face (-1). An index of 0, one beyond the vertices, a corner that is no
//   index, or a texture or normal index that is not an integer makes the file
//   unreadable, and the report names the line.
// - A face of three or four corners is one element as it stands; a larger one
//   is cut into triangles (polygon_faces.h); one of fewer than three corners is
//   skipped and counted in the report.
// - A backslash that ends a line joins the next line to it, as a blank, before
//   anything else is read: a comment that ends with one goes on into the next
//   line. `#` starts a comment, to the end of the joined line. Lines of any
//   length are read whole. Every other statement (vt, vn, g, o, s, usemtl,
//   mtllib, l, p, unknown ones) is skipped.
// A file without a vertex is not read. Results: 0 loaded; 1 failure, with the
// model empty; kReadCancelled when the observer stopped the read (model empty).

int ReadObj(const char* path, MeshModel& model, ReadObserver* observer = nullptr, MeshReadReport* report = nullptr);
// The same from a file already open (a stream already read into memory).
namespace ketmo {
class ReadOnlyFile;
}
int ReadObj(const ketmo::ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report);
