// Base64 with padding, as data URIs carry pictures.
#pragma once

#include <string>
#include <string_view>

std::string EncodeBase64(std::string_view bytes);
