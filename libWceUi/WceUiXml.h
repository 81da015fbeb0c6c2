// The library's XML documents: UTF-16 dialog, style and configuration files read
// into a small tree of elements and attributes.
//
// The parser works in place: it cuts the document's text with terminators, and
// the tag names and attribute values of the tree point into that text, so they
// stay valid until the document is cleaned or destroyed. Element and attribute
// names are compared without case. The syntax is a small subset of XML: elements
// and attributes only (element text is skipped), comments and declarations; no
// entities, no CDATA, no namespaces. A line
//     #include_xml "relative\path.xml"
// splices another UTF-16 file into the text before parsing (includes do not nest).
// Syntax errors are logged as numbered codes 001 to 030.
#pragma once
#include <windows.h>
#include "WceUiHTList.h"

#define XML_ELEM_COMMENT 0
#define XML_ELEM_DECLARATION 1
#define XML_ELEM_NORMAL 2

#define XML_TAG_STACK_SIZE 32

class CWceUiXmlDoc;
class CWceUiXmlElem;

// An attribute: name and value point into the document's text, or are heap
// copies made by the editing interface.
class CWceUiXmlAttr {
 public:
  LPCWSTR GetName() const { return pName; }
  LPCWSTR GetValue() const { return pValue; }

  LPWSTR pName;
  LPWSTR pValue;
  CWceUiListLink m_pPreAttr;
  CWceUiListLink m_pNextAttr;
};

// A record of the document: an element, a comment or a declaration.
class CWceUiXmlElem {
 public:
  // The value of the first attribute whose name equals pAttrName without case, or NULL.
  LPCWSTR GetAttribute(LPCWSTR pAttrName) const;
  // The first child whose tag name equals pChildName without case, or NULL.
  CWceUiXmlElem* GetChildByName(LPCWSTR pChildName) const;
  // Follows child names separated by '/' ("a/b/c"); NULL at the first step that
  // finds nothing (an empty name finds nothing).
  CWceUiXmlElem* GetElemByPath(LPCWSTR pStrTree) const;

  LPCWSTR GetTagName() const { return m_pTagName; }
  int GetType() const { return m_type; }
  int GetDepth() const { return m_nDepth; }
  CWceUiXmlElem* GetParent() const { return m_pParent; }
  CWceUiXmlDoc* GetDoc() const { return m_pXmlDoc; }
  int GetChildCount() const { return m_ChildList.GetCount(); }
  CWceUiXmlElem* GetFirstChild() const { return m_ChildList.GetHead(); }
  CWceUiXmlElem* GetLastChild() const { return m_ChildList.GetTail(); }
  CWceUiXmlElem* PreChild(CWceUiXmlElem* pChild) const;
  CWceUiXmlElem* NextChild(CWceUiXmlElem* pChild) const;
  CWceUiXmlElem* GetPreSibling() const { return (CWceUiXmlElem*)m_pPreSibling.m_pLink; }
  CWceUiXmlElem* GetNextSibling() const { return (CWceUiXmlElem*)m_pNextSibling.m_pLink; }
  int GetAttributeCount() const { return m_AttrList.GetCount(); }
  CWceUiXmlAttr* GetFirstAttribute() const { return m_AttrList.GetHead(); }
  CWceUiXmlAttr* GetNextAttribute(CWceUiXmlAttr* pAttr) const;
  // Comments and declarations: their text from '<' to '>' (inclusive) and its length.
  LPCWSTR GetRawText() const { return m_pRawStart; }
  int GetRawLength() const { return m_pRawStart ? (int)(m_pRawEnd - m_pRawStart) + 1 : 0; }

  // Editing. AddAttribute (used by the parser) stores the two pointers as they are;
  // a name already present (without case) is refused.
  BOOL AddAttribute(LPWSTR pName, LPWSTR pValue);
  // Replaces the value of the attribute pAttrName (keeping its place) or appends a
  // new attribute with copies of both strings.
  BOOL SetAttribute(LPCWSTR pAttrName, LPCWSTR pAttrValue);
  BOOL RemoveAttribute(LPCWSTR pAttrName);
  // A new child element with a copy of the tag; a NULL pBeforeThis makes it the
  // first child, a NULL pAfterThis the last. NULL for an empty tag or a wrong child.
  CWceUiXmlElem* InsertChildBefore(CWceUiXmlElem* pBeforeThis, LPCWSTR pNewTagName);
  CWceUiXmlElem* InsertChildAfter(CWceUiXmlElem* pAfterThis, LPCWSTR pNewTagName);
  // Removes a child and frees it with its subtree.
  BOOL RemoveChild(CWceUiXmlElem* pChildElem);
  // The comment right before this element: set (created when missing) or removed.
  void AddComment(LPCWSTR pStrComment);
  void RemoveComment();

 private:
  friend class CWceUiXmlDoc;
  CWceUiXmlElem(CWceUiXmlDoc* pDoc, int nType);
  ~CWceUiXmlElem();
  CWceUiXmlElem(const CWceUiXmlElem&) = delete;
  CWceUiXmlElem& operator=(const CWceUiXmlElem&) = delete;
  CWceUiXmlElem* InsertChild(CWceUiXmlElem* pSibling, BOOL bBefore, LPCWSTR pNewTagName);
  // AddAttribute without the look-up of the name (the parser has made it).
  BOOL AppendAttribute(LPWSTR pName, LPWSTR pValue);

  int m_nDepth;
  LPWSTR m_pTagName;
  CWceUiTypedHTList<CWceUiXmlAttr> m_AttrList;
  LPWSTR m_pRawStart;
  LPWSTR m_pRawEnd;
  int m_type;
  CWceUiXmlDoc* m_pXmlDoc;
  CWceUiXmlElem* m_pParent;
  CWceUiListLink m_pNextAccess;
  CWceUiListLink m_pPreAccess;
  CWceUiTypedHTList<CWceUiXmlElem> m_ChildList;
  CWceUiListLink m_pPreSibling;
  CWceUiListLink m_pNextSibling;
};

class CWceUiXmlDoc {
 public:
  CWceUiXmlDoc();
  ~CWceUiXmlDoc();
  CWceUiXmlDoc(const CWceUiXmlDoc&) = delete;
  CWceUiXmlDoc& operator=(const CWceUiXmlDoc&) = delete;

  // Reads a UTF-16 file (with its byte-order mark) through the library's file
  // reader, expands its include lines and parses it. A loaded document refuses
  // another load until Clean.
  BOOL LoadXmlFile(LPCWSTR pFilePath, BOOL bKeepComments);
  // The same for the bytes of a file already in memory; pFilePath names the
  // document in log lines and is the base of its include paths.
  BOOL LoadXmlMem(const BYTE* pData, DWORD nSize, LPCWSTR pFilePath, BOOL bKeepComments);
  // Parses a copy of a non-empty string; no include expansion, no path.
  BOOL LoadXmlStr(LPCWSTR pXmlStr, BOOL bKeepComments);
  // Frees every record and the text; the document can load again.
  void Clean();

  CWceUiXmlElem* GetRootElem() const { return m_pRootElem; }
  BOOL IsLoaded() const { return m_bLoaded; }
  LPCWSTR GetPath() const { return m_strPath; }
  // The syntax error codes logged by the last failed parse, innermost first and
  // separated by blanks ("028 015 009 030"); empty after a successful load.
  LPCWSTR GetLastSyntaxError() const { return m_szSyntaxError; }

  // Writer. Each record on its own line (CR LF), indented with one TAB per depth.
  // Values holding '"' are written in single quotes; a document that could not be
  // read back as the same tree (a value holding both quotes or '>', a name that
  // is not a name, a comment holding "-->") is refused with a log line.
  BOOL Save();
  BOOL SaveFile(LPCWSTR pFilePath);
  // The new string is freed by the caller with delete[].
  BOOL SaveToString(LPWSTR* ppNewXmlString);
  BOOL SaveElemToString(LPWSTR* ppNewXmlString, CWceUiXmlElem* pXmlElem);
  // Units SaveToString writes (without the terminator); -1 when it would refuse.
  int GetSaveLength();

  // Editing.
  CWceUiXmlElem* CreateRootElem(LPCWSTR pStrRootTag);
  BOOL AddDeclaration();

 private:
  friend class CWceUiXmlElem;
  struct CTagStackEntry {
    CWceUiXmlElem* pElem;
    LPCWSTR pTagName;
  };
  struct CBlock;

  // Records live in blocks owned by the document and go with Clean.
  void* AllocRecord(size_t nBytes);
  CWceUiXmlElem* NewElem(int nType);
  CWceUiXmlAttr* NewAttr();
  void FreeElem(CWceUiXmlElem* pElem);
  void FreeAttr(CWceUiXmlAttr* pAttr);
  BOOL IsInText(LPCWSTR p) const;
  void FreeString(LPWSTR p) const;

  BOOL ExpandIncludes();
  BYTE* ReadIncludeFile(LPCWSTR pPath, DWORD* pnSize);
  BOOL ParseText();
  BOOL ParseXml();
  BOOL ParseXmlTag(LPWSTR pTag, LPWSTR* ppNext);
  BOOL HandleXmlTagContent(CWceUiXmlElem* pElem, LPWSTR pStart, LPWSTR pEnd);
  BOOL PlaceElem(CWceUiXmlElem* pElem);
  void SyntaxError(LPCWSTR pFunction, LPCWSTR pCode);

  int WriteRecords(CWceUiXmlElem* pStart, LPWSTR pOut);

  CWceUiXmlElem* m_pRootElem;
  LPWSTR m_pMemXmlStr;
  int m_nMemXmlStr;
  BOOL m_bLoaded;
  WCHAR m_strPath[MAX_PATH];
  BOOL m_bKeepComments;
  CTagStackEntry m_TagStack[XML_TAG_STACK_SIZE];
  int m_nStack;
  CWceUiTypedHTList<CWceUiXmlElem> m_AccessList;

  LPWSTR m_pTextEnd;  // end of the text being parsed
  CBlock* m_pBlocks;  // record storage, newest first
  WCHAR m_szSyntaxError[48];
};
