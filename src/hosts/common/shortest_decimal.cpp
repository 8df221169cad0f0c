#include "hosts/common/shortest_decimal.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace hosts::common {
namespace {

// A whole number of any size (32-bit limbs, lowest first, no leading zero
// limb): just what the digits need.
class Whole {
 public:
  explicit Whole(std::uint64_t value = 0) {
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
  }

  Whole& times_power_of_two(int exponent) {
    if (limbs_.empty()) return *this;
    const int part = exponent % 32;
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        const std::uint32_t out = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = out;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(exponent / 32), 0);
    return *this;
  }

  Whole& times(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    return *this;
  }

  Whole& plus(const Whole& other) {
    if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
    std::uint64_t carry = 0;
    for (std::size_t at = 0; at < limbs_.size(); ++at) {
      const std::uint64_t sum = std::uint64_t{limbs_[at]} + other.limb(at) + carry;
      limbs_[at] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    return *this;
  }

  // `other` is at most this.
  Whole& minus(const Whole& other) {
    std::uint64_t borrow = 0;
    for (std::size_t at = 0; at < limbs_.size(); ++at) {
      const std::uint64_t taken = std::uint64_t{other.limb(at)} + borrow;
      borrow = limbs_[at] < taken ? 1 : 0;
      limbs_[at] = static_cast<std::uint32_t>((std::uint64_t{1} << 32) + limbs_[at] - taken);
    }
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    return *this;
  }

  // Divides by `divisor` and gives the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (std::size_t at = limbs_.size(); at-- > 0;) {
      const std::uint64_t current = (rest << 32) | limbs_[at];
      limbs_[at] = static_cast<std::uint32_t>(current / divisor);
      rest = current % divisor;
    }
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    return static_cast<std::uint32_t>(rest);
  }

  // In decimal digits ("0" for zero).
  std::string text() const {
    Whole rest = *this;
    std::string reversed;
    do {
      reversed += static_cast<char>('0' + rest.divide(10));
    } while (!rest.limbs_.empty());
    return {reversed.rbegin(), reversed.rend()};
  }

  // The quotient by `divisor`, which must be below 10; this keeps the rest.
  int take_digit(const Whole& divisor) {
    int digit = 0;
    for (; compare(*this, divisor) >= 0; ++digit) minus(divisor);
    return digit;
  }

  friend int compare(const Whole& a, const Whole& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t at = a.limbs_.size(); at-- > 0;) {
      if (a.limbs_[at] != b.limbs_[at]) return a.limbs_[at] < b.limbs_[at] ? -1 : 1;
    }
    return 0;
  }

 private:
  std::uint32_t limb(std::size_t at) const { return at < limbs_.size() ? limbs_[at] : 0; }

  std::vector<std::uint32_t> limbs_;
};

Whole sum(Whole a, const Whole& b) {
  return a.plus(b);
}

// A positive finite double as significand times two to the exponent.
struct Binary {
  std::uint64_t significand = 0;
  int exponent = 0;
  bool closer_below = false;  // at a power of two the double below is half as far
};

Binary binary_of(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  return {biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52),
          (biased == 0 ? 1 : biased) - 1075, fraction == 0 && biased > 1};
}

// The value is 0.DIGITS times ten to the `point`.
struct Digits {
  std::string digits;
  int point = 0;
};

// The fewest digits that fall strictly nearer to `value` than to either
// neighbouring double (or on the border, where reading rounds to `value`:
// an even significand), the last one the closest (a tie to the even
// digit). The scaled value r / s, the distances to the borders m_low / s
// and m_high / s, from the double's significand and exponent.
Digits digits_of(const Binary& value) {
  const auto [significand, exponent, closer_below] = value;
  const bool border_reads_back = significand % 2 == 0;
  const int spread = closer_below ? 2 : 1;
  Whole r(significand);
  Whole s(1);
  Whole m_high(1);
  Whole m_low(1);
  if (exponent >= 0) {
    r.times_power_of_two(exponent + spread);
    s.times_power_of_two(spread);
    m_high.times_power_of_two(exponent + spread - 1);
    m_low.times_power_of_two(exponent);
  } else {
    r.times_power_of_two(spread);
    s.times_power_of_two(-exponent + spread);
    m_high.times_power_of_two(spread - 1);
  }
  // Whether `rest` and `high` reach s: the digit below would not do.
  const auto reaches = [&](const Whole& rest, const Whole& high) {
    const int order = compare(sum(rest, high), s);
    return border_reads_back ? order >= 0 : order > 0;
  };
  // Scaled so that the first digit is the first that is not 0.
  Digits out;
  while (reaches(r, m_high)) {
    s.times(10);
    ++out.point;
  }
  while (!reaches(Whole(r).times(10), Whole(m_high).times(10))) {
    r.times(10);
    m_high.times(10);
    m_low.times(10);
    --out.point;
  }
  for (;;) {
    r.times(10);
    m_high.times(10);
    m_low.times(10);
    int digit = r.take_digit(s);
    const int below = compare(r, m_low);
    const bool low = border_reads_back ? below <= 0 : below < 0;
    const bool high = reaches(r, m_high);
    if (low && high) {
      const int half = compare(Whole(r).times(2), s);
      if (half > 0 || (half == 0 && digit % 2 == 1)) ++digit;
    } else if (high) {
      ++digit;
    }
    out.digits += static_cast<char>('0' + digit);
    if (low || high) return out;
  }
}

}  // namespace

std::string shortest_decimal(double value) {
  if (value == 0.0) return std::signbit(value) ? "-0" : "0";
  if (value < 0.0) return "-" + shortest_decimal(-value);
  const Binary binary = binary_of(value);
  const Digits found = digits_of(binary);
  const std::string& digits = found.digits;
  const int count = static_cast<int>(digits.size());
  const int point = found.point;
  std::string fixed;
  if (point <= 0) {
    fixed = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= count) {
    // A whole number, written out exactly as to_chars does (beyond 2^53 its
    // last digits are not the shortest form's zeros).
    fixed = (binary.exponent >= 0 ? Whole(binary.significand).times_power_of_two(binary.exponent)
                                  : Whole(binary.significand >> -binary.exponent))
                .text();
  } else {
    fixed = digits.substr(0, static_cast<std::size_t>(point)) + "." +
            digits.substr(static_cast<std::size_t>(point));
  }
  const int power = point - 1;
  const int size = power < 0 ? -power : power;
  std::string scientific = digits.substr(0, 1);
  if (count > 1) scientific += "." + digits.substr(1);
  scientific += power < 0 ? "e-" : "e+";
  if (size < 10) scientific += '0';
  scientific += std::to_string(size);
  return fixed.size() <= scientific.size() ? fixed : scientific;
}

}  // namespace hosts::common
