// Short (8.3) names: how host file names appear to programs that expect DOS names, and how DOS
// wildcard patterns match them.
//
// A host name "fits" when it is a valid DOS name as it stands: one to eight name characters, optionally
// a dot and one to three extension characters, only characters DOS allows in names (letters, digits and
// $ % ' - _ @ ~ ` ! ( ) { } ^ # &), not starting with a dot. Such a name is reported as it is (its case
// kept; DOS names are matched without regard to case anyway).
//
// Every other name gets an alias, unique within its directory:
//   1. Leading dots are dropped. The extension is what follows the last remaining dot (none if there is
//      no dot); the base is what comes before it.
//   2. In base and extension, spaces and dots are dropped, other characters DOS does not allow become
//      '_', letters become upper case; an empty base becomes "_".
//   3. The alias is the first 6 characters of the base (fewer when the number has more than one digit,
//      so the base stays 8 long), "~", a number from 1 up, and "." with the first 3 characters of the
//      extension when there is one: "Lotto Results 1995.text" -> "LOTTOR~1.TEX".
//   4. The number is the smallest that gives an alias no other name of the directory has (neither a
//      fitting name nor an earlier alias, compared without regard to case). Names that need an alias
//      are numbered in the byte order of their host names, so the aliases of a directory stay the same
//      as long as its names do; adding or removing a long name can renumber the ones after it.
// Opening a path that names an alias finds the host file again (dos_path.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kernel {

bool fits_short_name(std::string_view name);

struct ShortNameEntry {
    std::string host_name;
    std::string short_name; // the host name itself when it fits, else its alias
};

// The short names of the names of one directory, in the byte order of the host names.
std::vector<ShortNameEntry> short_names_of(std::vector<std::string> host_names);

// Whether a DOS wildcard pattern matches a short name, field by field as DOS does: the name part and the
// extension part are compared separately, '?' matches any one character (or none at the end of a
// field), '*' matches the rest of its field, and letters match without regard to case. So "*.*"
// matches every name, with or without an extension, "*" and "*." only names without an extension,
// and "GAME?.*" matches GAME.DAT and GAMES.USA. The entries "." and ".." have an empty extension.
bool matches_dos_pattern(std::string_view pattern, std::string_view short_name);

} // namespace kernel
