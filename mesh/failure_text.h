// The text of a failure thrown from the libraries the mesh tool runs on
// (CGAL's assertions and preconditions, the standard library's), as one line
// of a refusal: CGAL's say what failed, the expression, the file and the
// line on lines of their own.
#ifndef QUORVELLINTAX_TOOLS_MESH_FAILURE_TEXT_H_
#define QUORVELLINTAX_TOOLS_MESH_FAILURE_TEXT_H_

#include <cstddef>
#include <string>

// The most characters of a failure's text that are kept.
constexpr size_t MAX_FAILURE_TEXT = 240;

// `what` on one line: its lines joined by "; ", runs of blanks by one
// space, at most MAX_FAILURE_TEXT characters; "no reason given" for none.
std::string failureText(const char* what);

#endif  // QUORVELLINTAX_TOOLS_MESH_FAILURE_TEXT_H_
