#pragma once
// The player's car as the traffic sees it: where it is along the road, how
// fast it goes, and the busted-car count it keeps. PlayerCar (vehicles/) is the
// one implementation; the traffic never needs the rest of it.
namespace game {

class PlayerCarView {
  public:
    virtual ~PlayerCarView() = default;
    virtual float getSpeed() const = 0;
    /// Fraction along the road's spline group.
    virtual float getFT() const = 0;
    virtual void addBustedCar() = 0;
};

}  // namespace game
