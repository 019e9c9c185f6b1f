#pragma once

#include <memory>

namespace platform {

// std::enable_shared_from_this for a base of many classes (views, screens):
// sharedAs<T>() is this object as the class T it is made of, for the weak
// holds its callbacks keep; null when no shared_ptr owns it (a view made on
// the stack, or one being destroyed).
template <class Base> class SharedFromThis : public std::enable_shared_from_this<Base> {
public:
    template <class T> std::shared_ptr<T> sharedAs()
    {
        return std::static_pointer_cast<T>(this->weak_from_this().lock());
    }
};

} // namespace platform
