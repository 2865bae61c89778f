// Assembles a card design byte for byte from a description: the card record, objects, bindings,
// display entries and the data area with its initial values. The resource compiler makes the
// program's designs with it, and tests make the designs they need.
//
// Objects are numbered as their records: the card record is 0, the first added object 1. Variables
// are placed in the data area in record order, each as wide as its object says, unless an object
// gives its variable offset itself. Extras that an object refers to (labels, initial-value and range
// bindings) are linked through its extra-offset word when the design is built.
#pragma once

#include "runtime/designs/design_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cards {

enum class ListForm : uint8_t { Inline, Detached };
enum class BoxKind : uint8_t { RadioButtons, CheckBoxes };
enum class FontPlace : uint8_t { Cardfile, Resource };

class DesignBuilder {
public:
    struct Object {
        uint8_t kind = 0;
        uint8_t flags = 0;
        uint16_t options = 0;
        int16_t x = 0;
        int16_t y = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        std::string name;
        uint16_t kind_word = 0;
        uint16_t capacity = 0;
        // The variable's offset in the data area; placed after the previous variable when not given.
        // Push buttons keep their close code here instead.
        std::optional<uint16_t> variable_offset;
    };

    struct Rect {
        int16_t x = 0;
        int16_t y = 0;
        int16_t width = 0;
        int16_t height = 0;
    };

    explicit DesignBuilder(std::string card_name = "Card");

    // Card flags; the mark that every design carries (0x0100) is always added.
    DesignBuilder& set_flags(uint16_t flags);
    DesignBuilder& set_origin(int16_t x, int16_t y);
    DesignBuilder& set_card_size(uint16_t width, uint16_t height);

    // Each returns the object's record number.
    size_t add_object(const Object& object);
    size_t add_number(uint8_t kind, std::string name, uint8_t display_flags = 0, uint8_t decimals = 0);
    size_t add_text(std::string name, uint16_t declared_length);
    size_t add_number_list(uint8_t kind, std::string name, uint16_t capacity, ListForm form);
    size_t add_text_list(std::string name, uint16_t declared_length, ListForm form);
    size_t add_check_boxes(std::string name, const std::vector<std::string>& labels, BoxKind kind, uint8_t per_row = 1);
    size_t add_card_link(std::string name, std::string label);
    size_t add_push_button(std::string name, std::string label, uint8_t close_code = 1);

    // Bindings, in the order added.
    void add_event_binding(size_t object, uint8_t flags, std::string procedure_name);
    void add_font_binding(size_t object, FontPlace place, uint16_t resource_record = 0, uint32_t file_position = 0);
    // A font binding of display entry `entry` (a display text); sets the entry's flag 0x20.
    void add_display_font_binding(
        size_t entry, FontPlace place, uint16_t resource_record = 0, uint32_t file_position = 0);
    // A single text's template (bytes 8 mark fixed characters); sets object flag 0x20.
    void set_text_template(size_t object, std::string template_bytes);
    // A text list's initial items and item count; sets object flag 0x20.
    void set_list_items(size_t object, uint16_t count, std::string items);
    // A number field's range, each bound as wide as the field; sets display flag 0x10.
    void set_range(size_t object, std::vector<uint8_t> minimum, std::vector<uint8_t> maximum);

    // Display entries painted on the card; each returns the entry's number in the display list.
    size_t add_display_text(Rect rect, std::string text, uint8_t flags = 0);
    size_t add_display_picture(Rect rect, uint32_t picture_number, uint8_t flags = 0);

    // Initial bytes of an object's variable in the data area (cut to the variable's width).
    void set_initial_value(size_t object, std::vector<uint8_t> bytes);

    // Design offset of object record `object`, and its variable's offset in the data area.
    static uint16_t object_offset(size_t object) { return static_cast<uint16_t>(design::object_offset(object)); }
    uint16_t variable_offset(size_t object) const;

    // What keeps the description from becoming a design (a name too long, a design beyond 65535
    // bytes, a binding to an object that does not exist), or nothing when it can be built.
    std::optional<std::string> problem() const;
    // The design and its data area. REQUIRES: problem() is empty.
    std::vector<uint8_t> build() const;
    // The same bytes in a block from TAVALLOC, as the run time keeps a card; null when no memory.
    void* build_in_block() const;

private:
    struct Target {
        bool display = false; // a display entry rather than an object record
        size_t index = 0;
    };
    struct PendingBinding {
        Target target;
        std::vector<uint8_t> bytes; // the whole binding, its target word filled in at build time
        bool is_extra = false;      // referred to through the target object's extra offset
    };
    struct PendingEntry {
        std::vector<uint8_t> bytes;
        std::optional<size_t> owner; // the object whose extra offset names this entry
    };

    static std::vector<uint8_t> font_binding(FontPlace place, uint16_t resource_record, uint32_t file_position);
    std::vector<uint8_t> object_record(size_t index) const;
    uint32_t variable_width_of(size_t index) const;
    size_t add_entry(std::vector<uint8_t> bytes, std::optional<size_t> owner);

    std::string m_name;
    uint16_t m_flags = design::kDesignMark;
    int16_t m_origin_x = 0;
    int16_t m_origin_y = 0;
    uint16_t m_card_width = 0;
    uint16_t m_card_height = 0;
    std::vector<Object> m_objects; // m_objects[0] is the card record
    std::vector<PendingBinding> m_bindings;
    std::vector<PendingEntry> m_entries;
    std::vector<std::pair<size_t, std::vector<uint8_t>>> m_initial;
};

} // namespace cards
