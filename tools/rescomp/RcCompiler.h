// The resource compiler: reads our subset of resource scripts and produces
// the items of a resource bundle (platform/res/Resources.h).
//
// Script subset (comments // and /* */; BEGIN/END or braces):
//   STRINGTABLE BEGIN  id, "text"  ...  END
//   id RCDATA BEGIN  item, item ...  END
//       items: "text" (its bytes, no terminating zero: write \0 for one),
//              16-bit numbers (little-endian), numbers with an L suffix
//              (32-bit, little-endian)
//   id IDTABLE [SLOTS idSlots, nameSlots] BEGIN  id, "name", value  ...  END
//       an id table of resource type 256; without SLOTS the slot counts
//       are chosen from the number of entries.
//   id MENU BEGIN  POPUP "text" BEGIN ... END
//                  MENUITEM "text", command [, GRAYED] [, CHECKED]
//                  MENUITEM SEPARATOR  END
//   id ACCELERATORS BEGIN  "K" or VK_name or number, command
//                  [, VIRTKEY] [, CONTROL] [, SHIFT] [, ALT]  ...  END
//   id BITMAP "file.png"            (relative to the script's folder)
//   id CURSOR "file.png", hotX, hotY
//   id DIALOG x, y, width, height [CAPTION "text"] [STYLE n]
//       BEGIN  LTEXT "text", id, x, y, w, h [, style]  (also RTEXT, CTEXT,
//              PUSHBUTTON, DEFPUSHBUTTON, CHECKBOX, RADIOBUTTON, GROUPBOX)
//              EDITTEXT id, x, y, w, h [, style]  (also COMBOBOX, LISTBOX)
//              CONTROL "text", id, "class", style, x, y, w, h  END
//   The binary forms are described in platform/res/Resources.h.
// Numbers are decimal or 0x hexadecimal, optionally negative. Texts take
// the C escapes \n \r \t \a \b \f \v \0 \\ \" \' \? \xHH and octal \ooo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/res/Resources.h"

namespace rescomp {

struct IdTableEntry {
    uint16_t id;
    std::string name;
    uint8_t value;
};

// The 16-bit name hash of the id tables, before the modulo by the number
// of name slots.
uint16_t IdTableNameHash(const std::string& name);

// Builds an id table: header (slot counts, big-endian), the id array, the
// name array, then the records (value byte, text, zero) in entry order.
// Slot counts of 0 are chosen here. False with a message when an id or
// name repeats, an id is 0xFFFF, a name is empty, has a zero byte or is
// longer than 127 bytes, the slots cannot hold the entries, or a record
// would begin beyond the first 64 KB.
bool BuildIdTable(const std::vector<IdTableEntry>& entries, unsigned idSlots, unsigned nameSlots, std::vector<unsigned char>& table,
                  std::string& error);

// Compiles one script, appending its resources to items. False with a
// message "<source>:<line>: ..." on the first error; a resource whose type
// and id are already in items is an error.
bool CompileScript(const std::string& text, const std::string& sourceName, std::vector<lwp::BundleItem>& items, std::string& error);

}  // namespace rescomp
