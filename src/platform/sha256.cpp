/*
 * Hashes the bytes with one OpenSSL call and writes each digest byte as two zero-padded hex
 * digits: 10 becomes "0a".
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

#include <fmt/format.h>

namespace vd {

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) out += fmt::format("{:02x}", digest[i]);
  return out;
}

}  // namespace vd
