/*
 * Keeps the state of the adverts and moves it forward in update(). Once initialize() has run,
 * schedule() gives each placement a random wait, update() counts it down to ready, and show() uses
 * that readiness up to start the single video. closeVideo() ends the video, whether skipped or
 * finished, and schedules its placement again. Results are not reported on the spot: they collect
 * in mPending, and update() hands them out as its last step.
 */
#include "engine/ads/ad_service.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace eng::ads {

// Content holds no reservation: the service checks readiness again here, so an advert used up
// since the handle was made ends in Failed. The handle keeps a plain pointer, so the service must
// outlive it.
void PlacementContent::show(FinishCallback onFinish) const {
    if (mService && mType == ContentType::ShowAdvert) {
        mService->show(mPlacement, std::move(onFinish));
        return;
    }
    // No-fill content cannot play; the service still answers through the frame loop.
    if (mService) mService->show(std::string_view{}, std::move(onFinish));
}

// The service is not initialised yet, so adding these starts no timers; initialize() does that for
// all of them.
AdService::AdService(const AdSettings& settings) : mSettings(settings) {
    addPlacement("video", PlacementKind::Video);
    addPlacement("rewardedVideo", PlacementKind::RewardedVideo);
    addPlacement("menu1", PlacementKind::Banner);
}

void AdService::setSettings(const AdSettings& s) {
    mSettings = s;
    // Keeps the range in order: a minimum of 4 with a maximum of 3 becomes 4 to 4.
    if (mSettings.readyDelayMax < mSettings.readyDelayMin)
        mSettings.readyDelayMax = mSettings.readyDelayMin;
    if (!mSettings.enabled)
        for (Placement& p : mPlacements) {
            p.ready = false;
            p.wait = -1.0f;
        }
}

void AdService::addPlacement(std::string id, PlacementKind kind) {
    // A known id changes kind only; its readiness and running wait stay as they are.
    if (Placement* p = find(id)) {
        p->kind = kind;
        return;
    }
    Placement p;
    p.id = std::move(id);
    p.kind = kind;
    // Growing the vector can move its elements, so pointers from find() must not be kept across
    // this call.
    mPlacements.push_back(std::move(p));
    if (mInitialized) schedule(mPlacements.back());
}

AdService::Placement* AdService::find(std::string_view id) {
    for (Placement& p : mPlacements)
        if (p.id == id) return &p;
    return nullptr;
}

const AdService::Placement* AdService::find(std::string_view id) const {
    for (const Placement& p : mPlacements)
        if (p.id == id) return &p;
    return nullptr;
}

// A wait of -1 means no countdown, and update() passes over it.
void AdService::schedule(Placement& p) {
    p.ready = false;
    p.wait =
        mSettings.enabled ? Random::range(mSettings.readyDelayMin, mSettings.readyDelayMax) : -1.0f;
}

void AdService::initialize(std::string_view gameId, bool testMode) {
    if (mInitialized) return;  // the second interface shares the first's state
    // Returns before mInitialized is set, so a later call with an identifier can still start the
    // service.
    if (gameId.empty()) {
        Log::warning("[ads] no game identifier: adverts stay off");
        return;
    }
    mGameId = std::string(gameId);
    mTestMode = testMode;
    mInitialized = true;
    if (!mSettings.enabled) {
        Log::info("[ads] adverts are off");
        return;
    }
    for (Placement& p : mPlacements) schedule(p);
}

bool AdService::isReady(std::string_view placementId) const {
    const Placement* p = find(placementId);
    return mInitialized && mSettings.enabled && p && p->ready;
}

PlacementContent AdService::placementContent(std::string_view placementId) {
    PlacementContent c;
    c.mService = this;
    c.mPlacement = std::string(placementId);
    const Placement* p = find(placementId);
    if (p && p->kind != PlacementKind::Banner && isReady(placementId)) {
        c.mType = ContentType::ShowAdvert;
        c.mRewarded = p->kind == PlacementKind::RewardedVideo;
    }
    return c;
}

bool AdService::show(std::string_view placementId, FinishCallback onFinish) {
    Placement* p = find(placementId);
    // A refusal is queued instead of calling back from inside show(), so the caller gets its
    // result the same way as after a played video.
    if (!p || p->kind == PlacementKind::Banner || !isReady(placementId) || mVideo.active) {
        mPending.push_back({std::move(onFinish), ShowResult::Failed});
        return false;
    }
    // Neither ready nor counting while its video plays; closeVideo() starts the next wait.
    p->ready = false;
    p->wait = -1.0f;
    mVideo.active = true;
    mVideo.placement = p->id;
    mVideo.rewarded = p->kind == PlacementKind::RewardedVideo;
    mVideo.elapsed = 0.0f;
    mVideo.onFinish = std::move(onFinish);
    return true;
}

float AdService::videoRemaining() const {
    return mVideo.active ? std::max(0.0f, mSettings.videoSeconds - mVideo.elapsed) : 0.0f;
}

void AdService::skip() {
    if (mVideo.active) closeVideo(ShowResult::Skipped);
}

void AdService::closeVideo(ShowResult r) {
    // The result is queued before the placement is rescheduled. The callback is then set to null
    // because a moved-from std::function has no specified content. The placement's name is left in
    // mVideo, as find() needs it below.
    mPending.push_back({std::move(mVideo.onFinish), r});
    mVideo.onFinish = nullptr;
    mVideo.active = false;
    if (Placement* p = find(mVideo.placement)) schedule(*p);
}

void AdService::showBanner(std::string_view placementId) {
    const Placement* p = find(placementId);
    if (!p || p->kind != PlacementKind::Banner) {
        Log::warning("[ads] \"" + std::string(placementId) + "\" is not a banner placement");
        return;
    }
    mBannerPlacement = p->id;
    mBannerWanted = true;
    // A banner loaded earlier and hidden without destroy comes back at once.
    if (p->ready || mBannerLoaded) {
        mBannerLoaded = true;
        mBannerShowing = true;
    }
}

void AdService::hideBanner(bool destroy) {
    // Clearing the wish as well stops update() from bringing the banner back when its placement
    // becomes ready.
    mBannerWanted = false;
    mBannerShowing = false;
    if (destroy) mBannerLoaded = false;
}

void AdService::update(float realDt) {
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0, like a
    // negative step.
    if (!(realDt > 0.0f)) realDt = 0.0f;
    if (mVideo.active) {
        mVideo.elapsed += realDt;
        // Runs before the delivery below, so a video that ends in this update also reports in it.
        // With 5 s and steps of 0.5 that is the tenth update.
        if (mVideo.elapsed >= mSettings.videoSeconds) closeVideo(ShowResult::Finished);
    }
    if (mInitialized && mSettings.enabled) {
        for (Placement& p : mPlacements) {
            if (p.ready || p.wait < 0.0f) continue;
            p.wait -= realDt;
            if (p.wait <= 0.0f) {
                p.wait = -1.0f;
                p.ready = true;
            }
        }
        // Checked after the timers, so a waiting banner appears in the same update that makes its
        // placement ready.
        if (mBannerWanted && !mBannerShowing)
            if (const Placement* b = find(mBannerPlacement); b && b->ready) {
                mBannerLoaded = true;
                mBannerShowing = true;
            }
    }
    // Callbacks may show the next advert: deliver from a copy of the queue.
    std::swap(mPending, mDelivering);
    // A show() made inside a callback adds to mPending, not to the list being walked, so if it is
    // refused its Failed arrives with the next update.
    for (Pending& d : mDelivering)
        if (d.onFinish) d.onFinish(d.result);
    // Must be empty before the next swap, which turns this list into mPending; leftovers would be
    // delivered again.
    mDelivering.clear();
}

// Settings and the list of placements survive. Timers stay stopped until initialize() is called
// again.
void AdService::reset() {
    mVideo = Video{};
    mPending.clear();
    mDelivering.clear();
    mInitialized = false;
    mTestMode = false;
    mGameId.clear();
    mBannerLoaded = mBannerShowing = mBannerWanted = false;
    mBannerPlacement.clear();
    mBannerPosition = BannerPosition::BottomCenter;
    for (Placement& p : mPlacements) {
        p.ready = false;
        p.wait = -1.0f;
    }
}

}  // namespace eng::ads
