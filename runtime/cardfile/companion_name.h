// Names of the files that accompany a cardfile: the companion table file and the index files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cardfile {

// The companion table file of a cardfile: the path with the text from its last "." replaced by ".~CT",
// or ".~CT" appended when the path holds no ".". The last dot anywhere in the path counts, even one in
// a directory name. Empty when the result would not fit the handle's 66-byte field with its zero.
std::optional<std::string> companion_path(std::string_view cardfile_path);

// The directory that holds a cardfile's index files: the companion path up to and including its last
// "\" , "/" or ":" (empty for a bare name, which means the current directory).
std::string_view index_directory(std::string_view companion);

// Whether an index file name read from a cardfile may be opened: it must be a plain file name. A name
// that holds a drive, a separator or ".." could steer us to any file on the machine, so it is refused.
bool index_name_is_safe(std::string_view name);

} // namespace cardfile
