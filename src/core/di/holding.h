#pragma once

#include <memory>
#include <tuple>
#include <utility>

namespace marvo {

// Builds an `Impl` over objects that must outlive it: one block holds, as members, what it was
// built over (made first, destroyed last) and the object itself; the pointer owns the block.
template <typename Interface, typename Impl, typename... Args>
std::shared_ptr<Interface> makeHolding(std::shared_ptr<const void> builtOver, Args&&... args) {
    struct Holding {
        explicit Holding(std::shared_ptr<const void> over, Args&&... a)
            : builtOver(std::move(over)), object(std::forward<Args>(a)...) {}
        std::shared_ptr<const void> builtOver;
        Impl object;
    };
    auto holding = std::make_shared<Holding>(std::move(builtOver), std::forward<Args>(args)...);
    return std::shared_ptr<Interface>(holding, &holding->object);
}

// The same for an object already made (an asynchronous constructor's result).
template <typename T>
std::shared_ptr<T> adoptHolding(std::shared_ptr<const void> builtOver, std::unique_ptr<T> object) {
    struct Holding {
        std::shared_ptr<const void> builtOver;
        std::unique_ptr<T> object;
    };
    auto holding = std::make_shared<Holding>(Holding{std::move(builtOver), std::move(object)});
    return std::shared_ptr<T>(holding, holding->object.get());
}

// Several objects kept as one.
template <typename... P>
std::shared_ptr<const void> together(P... kept) {
    return std::make_shared<const std::tuple<P...>>(std::move(kept)...);
}

}  // namespace marvo
