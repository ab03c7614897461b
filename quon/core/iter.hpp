// Range-for over an iterator whose `next()` gives `Option<Item>`: deriving
// from `RangeFor<I, Item>` gives `I` the `begin()` and `end()` it needs.
//
//     class Words : public iter::RangeFor<Words, Str> {
//      public:
//       explicit Words(Str text) : rest_(text) {}
//       Option<Str> next();     // the next word, None at the end
//      private:
//       Str rest_;
//     };
//     for (Str w : Words("two words")) use(w);
#pragma once

namespace quon::core::option {
template <class T>
class Option;
}

namespace quon::core::iter {

template <class I, class Item>
class RangeFor {
 public:
  struct End {};
  class Cursor {
   public:
    explicit constexpr Cursor(I& iter) : iter_(&iter), item_(iter.next()) {}
    constexpr const Item& operator*() const { return item_.unwrap_unchecked(); }
    // Lets the loop move the item out: `for (auto&& kv : std::move(map).into_iter())`.
    constexpr Item& operator*() { return item_.unwrap_unchecked(); }
    constexpr Cursor& operator++() {
      item_ = iter_->next();
      return *this;
    }
    constexpr bool operator==(End) const { return item_.is_none(); }

   private:
    I* iter_;
    option::Option<Item> item_;
  };

  constexpr Cursor begin() { return Cursor(static_cast<I&>(*this)); }
  constexpr End end() const { return {}; }
};

}  // namespace quon::core::iter
