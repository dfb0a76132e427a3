#pragma once
// In-memory form of an INI document, shared by the put/get, read and write halves of the
// store. Not part of the public interface.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ini_detail {

inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);
inline constexpr std::size_t kMaxLineLength = 1024;     // characters of a read line that count
inline constexpr std::size_t kMaxItemNameLength = 255;  // characters of a name that are written
inline constexpr std::size_t kMaxValueLineLength = 80;  // value characters per written line

// Comment lines exactly as read (starting with ';'), reproduced line by line on write.
using CommentBlock = std::vector<std::string>;

// True for the white space that names and values are trimmed of.
inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Text without leading and trailing white space.
std::string_view Trimmed(std::string_view text);
// Whether two names are the same after trimming and ignoring ASCII case.
bool SameName(std::string_view a, std::string_view b);
// Hash of a name that agrees with SameName: trimmed, ASCII case ignored.
std::size_t NameHash(std::string_view name);

// Open-addressing hash table from a name (trimmed, case-insensitive) to the position of the
// first entry of that name in the owner's vector. No allocation per entry, so indexing a
// million names read from a file stays cheap. nameAt(position) returns the name stored there.
class NameIndex {
  public:
    template <class NameAt>
    std::size_t Find(std::string_view name, const NameAt& nameAt) const {
        if (slots_.empty()) return kNone;
        const std::size_t hash = NameHash(name);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.position == kNone) return kNone;
            if (slot.hash == hash && SameName(nameAt(slot.position), name)) return slot.position;
        }
    }
    // Records position under name unless the name is known; returns the position recorded.
    template <class NameAt>
    std::size_t Insert(std::string_view name, std::size_t position, const NameAt& nameAt) {
        if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
        const std::size_t hash = NameHash(name);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.position == kNone) {
                slot = Slot{position, hash};
                ++used_;
                return position;
            }
            if (slot.hash == hash && SameName(nameAt(slot.position), name)) return slot.position;
        }
    }

  private:
    struct Slot {
        std::size_t position = kNone;
        std::size_t hash = 0;
    };
    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.position == kNone) continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].position != kNone)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;  // a power of two in size, at most three quarters used
    std::size_t used_ = 0;
};

struct IniItem {
    std::string name;   // as put or read; compared case-insensitively, trimmed
    std::string value;  // stored form (escaped for strings), without enclosing quotes
    bool quoted = false;
    bool removed = false;          // dropped by a later put of the same name; never written
    std::size_t nextSame = kNone;  // first item of a name: chain of its duplicates (from files)
    std::unique_ptr<CommentBlock> comments;  // absent for most items
};

struct IniSection {
    std::string name;
    CommentBlock comments;
    std::vector<IniItem> items;
    // First live item of each name over items[0, indexedItems); extended lazily so that
    // reading a large file costs no hashing until somebody looks something up.
    NameIndex index;
    std::size_t indexedItems = 0;
};

}  // namespace ini_detail

struct IniText {
    int automaticSorting = 0;  // accepted and ignored: documents keep insertion/file order
    ini_detail::CommentBlock leadingComments;
    ini_detail::CommentBlock trailingComments;
    std::vector<std::unique_ptr<ini_detail::IniSection>> sections;
    // First section of each name over sections[0, indexedSections).
    ini_detail::NameIndex sectionIndex;
    std::size_t indexedSections = 0;
    // Callers read many items of one section in a row: remember the last section found.
    ini_detail::IniSection* cachedSection = nullptr;
};
