#pragma once
// Text encoding of the stored progress record: the characters as UTF-16
// little-endian bytes (no byte-order mark), those bytes as standard Base64.
// It only keeps casual eyes off the record; there is no key.
#include <optional>
#include <string>
#include <string_view>

namespace game {

class EncryptionHelper {
  public:
    /// UTF-8 text -> Base64 of its UTF-16LE bytes. Invalid UTF-8 bytes become U+FFFD.
    static std::string Encrypt(std::string_view text);
    /// Exact reverse of Encrypt; nullopt when `data` is not Base64 or not UTF-16LE text.
    static std::optional<std::string> Decrypt(std::string_view data);

    /// Standard Base64 (A-Z a-z 0-9 + /, "=" padding).
    static std::string base64Encode(std::string_view bytes);
    /// Strict: length a multiple of 4, padding only at the end; nullopt otherwise.
    static std::optional<std::string> base64Decode(std::string_view text);
    /// UTF-8 -> UTF-16LE bytes.
    static std::string utf8ToUtf16le(std::string_view text);
    /// UTF-16LE bytes -> UTF-8; nullopt for an odd length or an unpaired surrogate.
    static std::optional<std::string> utf16leToUtf8(std::string_view bytes);
};

}  // namespace game
