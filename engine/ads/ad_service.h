#pragma once
// A local advertising service: placements that become ready after a short
// random wait, full-screen videos with a countdown and a skip, and a banner.
// Nothing leaves the machine. This is the logic only (timers, readiness,
// results); the module draws it (ad_overlay.h) and drives it once per frame.
//
// Time is real time fed through update(); finish callbacks are delivered from
// update() only, so with the module installed they arrive inside the frame
// loop (after update(), before routines resume), exactly once per show.
//
// Readiness: each placement becomes ready a random 1..3 s (settings) after the
// service is initialised, and again 1..3 s after each of its videos closes.
// A banner placement stays ready once it is.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::ads {

/// How a video ended (values are stored by callers: keep them).
enum class ShowResult : int { Failed = 0, Skipped = 1, Finished = 2 };

enum class BannerPosition : int {
    TopLeft,
    TopCenter,
    TopRight,
    Center,
    BottomLeft,
    BottomCenter,
    BottomRight
};

enum class PlacementKind : int { Video, RewardedVideo, Banner };

/// What placementContent() hands out; only ShowAdvert content can be shown.
enum class ContentType : int { ShowAdvert, NoFill };

using FinishCallback = std::function<void(ShowResult)>;

struct AdSettings {
    /// Off: nothing ever becomes ready, every show fails.
    bool enabled = true;
    /// Wait before a placement is ready, seconds of real time (drawn from eng::Random).
    float readyDelayMin = 1.0f;
    float readyDelayMax = 3.0f;
    /// Length of a video (the on-screen countdown), seconds.
    float videoSeconds = 5.0f;
};

class AdService;

/// An advert to play, from AdService::placementContent. A small handle: copy freely.
class PlacementContent {
  public:
    ContentType type() const { return mType; }
    bool isShowAdvert() const { return mType == ContentType::ShowAdvert; }
    const std::string& placementId() const { return mPlacement; }
    bool rewarded() const { return mRewarded; }
    /// Plays it; `onFinish` gets the result once, later, from the service's update.
    void show(FinishCallback onFinish) const;

  private:
    friend class AdService;
    AdService* mService = nullptr;
    std::string mPlacement;
    ContentType mType = ContentType::NoFill;
    bool mRewarded = false;
};

class AdService {
  public:
    /// With the placements "video" (video), "rewardedVideo" (rewarded) and "menu1" (banner).
    explicit AdService(const AdSettings& settings = {});

    void setSettings(const AdSettings& s);
    const AdSettings& settings() const { return mSettings; }
    /// Adds or changes a placement (before initialising).
    void addPlacement(std::string id, PlacementKind kind);

    // Simple interface.
    /// Starts the readiness timers (the first initialise of either interface does).
    void initialize(std::string_view gameId, bool testMode);
    void setBannerPosition(BannerPosition p) { mBannerPosition = p; }
    BannerPosition bannerPosition() const { return mBannerPosition; }
    bool bannerLoaded() const { return mBannerLoaded; }
    /// Shows the banner of a banner placement (at once when ready, else as soon as it is).
    void showBanner(std::string_view placementId);
    /// Hides the banner; `destroy` also unloads it (bannerLoaded() turns false).
    void hideBanner(bool destroy = false);
    bool bannerShowing() const { return mBannerShowing; }
    const std::string& bannerPlacement() const { return mBannerPlacement; }

    // Placement-content interface.
    void initializePlacements(std::string_view gameId, bool testMode) {
        initialize(gameId, testMode);
    }
    /// Ready to show now (either interface asks this).
    bool isReady(std::string_view placementId) const;
    /// ShowAdvert content for a ready video placement, NoFill otherwise.
    PlacementContent placementContent(std::string_view placementId);
    /// Plays a ready video placement. False when it cannot (not initialised, off,
    /// unknown, not ready, a banner, another video on screen): `onFinish` then gets
    /// Failed from the next update.
    bool show(std::string_view placementId, FinishCallback onFinish);

    bool isInitialized() const { return mInitialized; }
    bool testMode() const { return mTestMode; }
    const std::string& gameId() const { return mGameId; }

    // The video on screen.
    /// A video covers the screen (input to the game below should be blocked).
    bool isShowing() const { return mVideo.active; }
    const std::string& videoPlacement() const { return mVideo.placement; }
    bool videoRewarded() const { return mVideo.rewarded; }
    /// Seconds until the video closes by itself.
    float videoRemaining() const;
    float videoElapsed() const { return mVideo.elapsed; }
    /// The player pressed Skip: the video closes now and reports Skipped.
    void skip();

    /// Advances timers by `realDt` seconds, closes a finished video, delivers callbacks.
    void update(float realDt);
    /// Forgets everything: not initialised, no video, pending callbacks dropped.
    void reset();

  private:
    struct Placement {
        std::string id;
        PlacementKind kind = PlacementKind::Video;
        bool ready = false;
        float wait = -1.0f;  // seconds until ready; negative: not counting
    };
    struct Video {
        bool active = false;
        std::string placement;
        bool rewarded = false;
        float elapsed = 0.0f;
        FinishCallback onFinish;
    };
    struct Pending {
        FinishCallback onFinish;
        ShowResult result;
    };
    Placement* find(std::string_view id);
    const Placement* find(std::string_view id) const;
    void schedule(Placement& p);
    void closeVideo(ShowResult r);

    AdSettings mSettings;
    std::vector<Placement> mPlacements;
    Video mVideo;
    std::vector<Pending> mPending, mDelivering;
    std::string mGameId;
    bool mInitialized = false;
    bool mTestMode = false;
    BannerPosition mBannerPosition = BannerPosition::BottomCenter;
    bool mBannerLoaded = false, mBannerShowing = false, mBannerWanted = false;
    std::string mBannerPlacement;
};

}  // namespace eng::ads
