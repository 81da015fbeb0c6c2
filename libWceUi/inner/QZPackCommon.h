// The pack file format, shared by the reader (QzFile) and by the pack writer.
//
// A pack holds many compressed items behind an enciphered directory. All integers
// are 32-bit little-endian; offsets are in bytes.
//
//   plain header (12 bytes)      0 magic (not read back)
//                                4 H: size of the header area, these 12 bytes included
//                                8 check word
//   header area body (H - 12)    enciphered word by word; deciphered:
//                                0 check word again, 4 N (signed item count),
//                                8 pack file size (not read back),
//                                12 L: units of the pack name with its NUL (below 260),
//                                16 the pack name, then the N item records
//   item record                  0 record length, 4 method (not read back),
//                                8 unpacked size, 12 stored size,
//                                16 offset of the stored data from the start of the file,
//                                20 CRC-32 of the item (not read back), 24 reserved,
//                                28 relative path: UTF-16, NUL-terminated, lower case,
//                                   '\' as separator
//
// The records are sorted by relative path in the order of wcscmp. The stored data
// of an item is a zlib stream.
#pragma once
#include <windows.h>

// Format constants: the key derivation's start value and the fixed cipher word.
#define QZ_PACK_MAGIC 0x4B505A51u  // "QZPK"
#define QZ_PACK_KEY_SEED 0x6D2B79F5u
#define QZ_PACK_CIPHER_WORD 0x9E3779B9u

#define QZ_PACK_PLAIN_HEAD_SIZE 12u
#define QZ_PACK_BODY_FIXED_SIZE 16u
#define QZ_PACK_RECORD_FIXED_SIZE 28u
#define QZ_PACK_MAX_NAME 260u
// No dataset item comes near this; a larger unpacked size marks a broken directory.
#define QZ_PACK_MAX_ITEM_SIZE (64u * 1024u * 1024u)

// Offsets of the fields.
#define QZ_PACK_HEAD_MAGIC 0u
#define QZ_PACK_HEAD_SIZE 4u
#define QZ_PACK_HEAD_CHECK 8u
#define QZ_PACK_BODY_CHECK 0u
#define QZ_PACK_BODY_COUNT 4u
#define QZ_PACK_BODY_FILE_SIZE 8u
#define QZ_PACK_BODY_NAME_LEN 12u
#define QZ_PACK_BODY_NAME 16u
#define QZ_PACK_REC_LENGTH 0u
#define QZ_PACK_REC_METHOD 4u
#define QZ_PACK_REC_UNPACKED 8u
#define QZ_PACK_REC_STORED 12u
#define QZ_PACK_REC_OFFSET 16u
#define QZ_PACK_REC_CRC 20u
#define QZ_PACK_REC_RESERVED 24u
#define QZ_PACK_REC_PATH 28u

#define QZ_PACK_METHOD_ZLIB 1u

// Reads and writes a 32-bit little-endian field at any address.
inline DWORD QzReadLE32(const BYTE* p) {
  return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}
inline void QzWriteLE32(BYTE* p, DWORD v) {
  p[0] = (BYTE)v;
  p[1] = (BYTE)(v >> 8);
  p[2] = (BYTE)(v >> 16);
  p[3] = (BYTE)(v >> 24);
}

// The 32-bit key of a password; NULL and "" give the start value.
inline DWORD QzGetPackKey(LPCWSTR pPassword) {
  DWORD dwKey = QZ_PACK_KEY_SEED;
  if (pPassword == NULL) return dwKey;
  for (DWORD i = 0; pPassword[i] != 0; ++i) {
    DWORD c = (DWORD)pPassword[i];
    switch (i % 4) {
      case 0: dwKey += c; break;
      case 1: dwKey |= c << 16; break;
      case 2: dwKey *= c; break;
      default: dwKey += c << 16; break;
    }
  }
  return dwKey;
}

// Deciphers nBufLen bytes (a multiple of 4; otherwise the buffer stays as it is).
// Each little-endian word is XORed with the key and the cipher word.
inline void QzDecryptPackData(DWORD* pBuffer, int nBufLen, DWORD dwKey) {
  if (pBuffer == NULL || nBufLen <= 0 || nBufLen % 4 != 0) return;
  const DWORD dwMask = dwKey ^ QZ_PACK_CIPHER_WORD;
  BYTE* p = (BYTE*)pBuffer;
  for (int i = 0; i < nBufLen; i += 4) QzWriteLE32(p + i, QzReadLE32(p + i) ^ dwMask);
}

// Enciphering is the same two XORs.
inline void QzEncryptPackData(DWORD* pBuffer, int nBufLen, DWORD dwKey) {
  QzDecryptPackData(pBuffer, nBufLen, dwKey);
}
