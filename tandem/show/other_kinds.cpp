/*
 * Recognises by name the board files that are not made of fixed records, cuts text into lines and
 * turns who-is-online entries into named fields. A LineWalker is given a file block by block
 * through feed, and finish must follow the last block to hand on a line that has no CR. What it
 * tells about line ends and Ctrl-Z covers only the bytes fed so far. The columns usernetColumns
 * names for a layout are all fields that usernetFields sets for it.
 */
#include "tandem/show/other_kinds.h"

#include <algorithm>
#include <array>

#include "common/dos/files/dos_names.h"
#include "common/dos/screen/cp437.h"

namespace tandem::tool {

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CtrlZ = '\x1A';

const std::array<OtherKind, 4>& otherKinds() {
  // Static, so the pointers handed out into the table stay valid.
  static const std::array<OtherKind, 4> All = {{
      {"PCBOARD.DAT", OtherForm::Text},
      {"CNAMES", OtherForm::Text},
      {"CALLER", OtherForm::Text},
      {"USERNET.DAT", OtherForm::Usernet},
  }};
  return All;
}

// A shorter text is cut no shorter, so it never matches.
bool startsIgnoringCase(std::string_view text, std::string_view start) {
  return dos::sameNameIgnoringCase(text.substr(0, start.size()), start);
}

const OtherKind* named(std::string_view name) {
  for (const OtherKind& kind : otherKinds()) {
    if (kind.name == name) {
      return &kind;
    }
  }
  return nullptr;
}

}  // namespace

const OtherKind* otherKindForName(std::string_view name) {
  if (const auto separator = name.find_last_of("/\\"); separator != std::string_view::npos) {
    name.remove_prefix(separator + 1);
  }
  for (const OtherKind& kind : otherKinds()) {
    if (dos::sameNameIgnoringCase(name, kind.name)) {
      return &kind;
    }
  }
  // This second name gives the USERNET.DAT entry, so output names the kind USERNET.DAT.
  if (dos::sameNameIgnoringCase(name, "USERNET.XXX")) {
    return named("USERNET.DAT");
  }
  // A node's caller log: DOS keeps eight characters of a name, so CALLER takes at most two of
  // the node's digits.
  const std::string_view caller = "CALLER";
  // CALLER12 passes, CALLER123 is too long and CALLERS has no digit. The start is tested first, so
  // stepping past its six letters cannot run beyond the end of name.
  if (startsIgnoringCase(name, caller) && name.size() <= caller.size() + 2 &&
      std::all_of(name.begin() + static_cast<std::ptrdiff_t>(caller.size()), name.end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    return named("CALLER");
  }
  return nullptr;
}

std::string otherKindNames() {
  std::string names;
  for (const OtherKind& kind : otherKinds()) {
    names += names.empty() ? "" : ", ";
    names += kind.name;
  }
  return names;
}

LineWalker::LineWalker(Take take) : take_(std::move(take)) {}

// take_ sees line_ only for the length of the call, as it is emptied straight after; a receiver
// that needs the text later must copy it.
void LineWalker::endLine() {
  ++lines_;
  line_.number = lines_;
  take_(line_);
  line_ = {};
  open_ = false;
}

void LineWalker::feed(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    const auto c = static_cast<char>(byte);
    // Counted even after the Ctrl-Z, for bytesAfterEnd. size_ is now one past this byte, hence the
    // size_ - 1 below: two letters, a Ctrl-Z and three more bytes give end_ 2 and 6 - 2 - 1 = 3
    // bytes after it.
    ++size_;
    if (end_) {
      continue;
    }
    if (c == CtrlZ) {
      end_ = size_ - 1;
      continue;
    }
    // The flag is a member, so a CR closing one block still pairs with an LF opening the next. It
    // is cleared here, so a second LF counts as text.
    if (c == LineFeed && afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      continue;
    }
    afterCarriageReturn_ = c == CarriageReturn;
    if (c == CarriageReturn) {
      carriageReturns_ = true;
      endLine();
      continue;
    }
    if (c == LineFeed && !firstLineFeed_) {
      firstLineFeed_ = size_ - 1;
    }
    // Set only by a byte of text, so a file ending in CR LF gets no extra empty line from finish.
    open_ = true;
    // A line of 300 characters keeps 255 and has more at 45.
    if (line_.text.size() < ShownLineLength) {
      line_.text += c;
    } else {
      ++line_.more;
    }
  }
}

void LineWalker::finish() {
  if (open_) {
    endLine();
  }
}

std::string usernetLayoutName(const Usernet& file) {
  if (file.layout == UsernetLayout::Prodoor31) {
    return "ProDoor 3.1's layout";
  }
  return "PCBoard 14.5's layout (version " + std::to_string(file.Version) + ")";
}

Fields usernetFields(const Usernet& file, std::size_t node) {
  // node counts from 1; at throws for 0 or a node past the last.
  const UsernetNode& entry = file.Nodes.at(node - 1);
  Fields f;
  f["Status"] = dos::cp437ToUtf8(std::string(1, entry.Status));
  f["State"] = usernetStatusName(entry.Status);
  f["Name"] = dos::cp437ToUtf8(entry.Name);
  f["City"] = dos::cp437ToUtf8(entry.City);
  if (file.layout == UsernetLayout::Pcboard145) {
    f["Operation"] = dos::cp437ToUtf8(entry.Operation);
    f["MailWaiting"] = entry.MailWaiting;
    f["Pager"] = entry.Pager;
    f["Up"] = file.Up.at(node - 1);
    f["Attention"] = file.Attention.at(node - 1);
  }
  return f;
}

std::vector<std::string_view> usernetColumns(UsernetLayout layout) {
  if (layout == UsernetLayout::Prodoor31) {
    return {"State", "Name", "City"};
  }
  return {"State", "Up", "Name", "City", "Operation"};
}

}  // namespace tandem::tool
