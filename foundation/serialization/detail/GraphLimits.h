// Limits shared by the serializers' graph walks.
#pragma once

#include <cstddef>

namespace tarvolin::foundation::serialization::detail {

/// Nesting beyond this is refused both ways, so a deep or hostile document cannot exhaust the stack.
inline constexpr std::size_t MaxDepth = 256;

}  // namespace tarvolin::foundation::serialization::detail
