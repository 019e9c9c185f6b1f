#pragma once

#include <memory>

namespace model {

// The fields of a record that may be missing. The original platform read
// every field of a missing record as nothing ("(null)" in a "%@" format, 0 in
// a number format, NO); reading record arguments through this builds the same
// request for a missing record instead of crashing.
template <class T> const T& fieldsOf(const std::shared_ptr<T>& record)
{
    if (record) {
        return *record;
    }
    static const T nothing{};
    return nothing;
}

} // namespace model
