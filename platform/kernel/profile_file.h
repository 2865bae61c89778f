// One settings file in the win.ini form: "[section]" lines, "key=value" lines and comment lines that
// start with ";". Section and key names are matched without regard to case but kept as written, and
// every line that is not a key (comments, blank lines, lines without "=") is kept, so that writing a
// key back changes nothing else in the user's file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kernel {

class ProfileFile {
public:
    // Parses the text of a settings file. Lines may end in LF or CR LF; keys before the first section
    // header belong to no section and are never found.
    static ProfileFile parse(std::string_view text);
    // The text to store, lines ending in CR LF as the system's own editors expect.
    std::string serialize() const;

    // The value of a key, without the blanks around it, or nothing when the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The names of the keys of a section in file order (empty when the section is missing).
    std::vector<std::string> keys(std::string_view section) const;

    // Sets a key, adding the section at the end and the key at the end of its section when missing.
    void set(std::string_view section, std::string_view key, std::string_view value);
    // Removes a key; returns whether it was there.
    bool remove_key(std::string_view section, std::string_view key);
    // Removes a section with all its lines; returns whether it was there.
    bool remove_section(std::string_view section);

private:
    struct Line {
        std::string key;  // empty for lines that hold no key
        std::string text; // the value for key lines, the whole line otherwise
    };
    struct Section {
        std::string name; // empty for the lines before the first header
        std::vector<Line> lines;
    };

    Section* find_section(std::string_view name);
    const Section* find_section(std::string_view name) const;

    std::vector<Section> m_sections;
};

} // namespace kernel
