// The registry as the text of registry.reg: a tree of keys with their values, read
// from and written back to the .reg format (UTF-8):
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\OEM\ShellEx]
//   "Language"="English.xml"          REG_SZ, \\ and \" escaped
//   "FunExOne"=dword:00000010         REG_DWORD
//   "Blob"=hex:01,02,ff               REG_BINARY; a line may go on after a trailing '\'
//   "List"=hex(7):41,00,00,00,00,00   any other type: its bytes as stored (text in UTF-16LE)
//   @="default value"
//   "Gone"=-                          deletes a value when read; [-KEY] deletes a key
//
// Lines that cannot be read are reported once on stderr and kept as they are, so
// writing the registry back never loses them. Key and value names match without case.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <windows.h>

namespace wcesim {

struct RegValue {
  std::u16string name;  // "" is the default value ("@")
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct RegKeyNode {
  std::u16string name;
  // Values and unreadable lines, in file order; raw lines have isRaw set.
  struct Item {
    bool isRaw = false;
    bool afterBadKey = false;  // a raw line that follows an unreadable key line
    std::string raw;
    RegValue value;
  };
  // Both grow through the functions below (raw lines are appended to items as well).
  std::vector<Item> items;
  std::vector<std::unique_ptr<RegKeyNode>> children;

  RegKeyNode* Child(const std::u16string& childName) const;
  RegKeyNode* AddChild(const std::u16string& childName);
  bool RemoveChild(const std::u16string& childName);
  RegValue* Value(const std::u16string& valueName);
  void SetValue(RegValue value);
  bool RemoveValue(const std::u16string& valueName);
  // The values only (without raw lines), in order.
  std::vector<const RegValue*> Values() const;

 private:
  // A key of many subkeys or values finds a name through an index of the names folded
  // without case (their positions; the first of a name wins), brought up to date with
  // what was appended since; a removal moves the positions after it down.
  struct NameIndex {
    std::unordered_map<std::u16string, size_t> at;
    size_t covered = 0;  // the entries of the vector the index has taken in
    // The position of the entry called name among count entries (nameAt(i): entry i's
    // name, null for one without); count when there is none. Below a few entries
    // they are looked along.
    template <class NameAt>
    size_t Find(size_t count, const NameAt& nameAt, const std::u16string& name);
    // The entry at pos, of that name, was erased: those after it move down by one.
    void Removed(size_t pos, const std::u16string& folded) {
      if (covered <= pos) return;
      at.erase(folded);
      for (auto& entry : at)
        if (entry.second > pos) --entry.second;
      --covered;
    }
  };
  mutable NameIndex m_childIndex, m_valueIndex;
  // The place of the subkey in children; children.size() when there is none.
  size_t ChildPos(const std::u16string& childName) const;
  // The place of the value in items; items.size() when there is none.
  size_t ValuePos(const std::u16string& valueName) const;
};

class RegDocument {
 public:
  // Parses text; every unreadable line is added to problems as "line N: reason: line".
  explicit RegDocument(const std::string& text = "", std::vector<std::string>* problems = nullptr);
  std::string Text() const;

  // The key at path (the root name first, e.g. {"HKEY_CURRENT_USER", "OEM"}), or null.
  RegKeyNode* Find(const std::vector<std::u16string>& path) const;
  // Creates the key and its missing parents; created tells whether the key was new.
  RegKeyNode* Create(const std::vector<std::u16string>& path, bool* created = nullptr);
  // Removes the key with everything below it; false when it does not exist.
  bool Remove(const std::vector<std::u16string>& path);

 private:
  void Parse(const std::string& text, std::vector<std::string>* problems);

  std::vector<std::string> m_preamble;  // the header and lines before the first key
  RegKeyNode m_top;                     // its children are the roots
};

// Splits "A\B\\C" into its names, skipping empty ones.
std::vector<std::u16string> SplitRegPath(const std::u16string& path);

}  // namespace wcesim
