#pragma once

// The longest texts the forms take; an import holds a file's texts to the same.
namespace TextLimits {

inline constexpr int kTripNumber = 40;
inline constexpr int kItemName = 100; // pay and cost items, settlement lines
inline constexpr int kLocationCode = 40;

} // namespace TextLimits
