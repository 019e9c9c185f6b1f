#pragma once

#include <memory>

namespace model {

// The fields of a record that may be missing: a missing record reads as one
// whose every field is empty ("(null)" in a "%@" format, 0 in a number
// format, NO), so an operation handed no record still builds its request
// instead of crashing.
template <class T> const T& fieldsOf(const std::shared_ptr<T>& record)
{
    if (record) {
        return *record;
    }
    static const T nothing{};
    return nothing;
}

} // namespace model
