// Contact and zone events after the step: enter / stay / exit, the contact
// record, disabling mid-overlap, the layer matrix and ignored pairs.
#include <algorithm>

#include "engine/physics/detail/physics_world_util.h"
#include "engine/physics/mesh_collider.h"
#include "physics_fixture.h"

using namespace eng;
using Lines = std::vector<std::string>;

namespace {
// A trigger zone of a closed mesh (a hull zone) named "Zone"; null when the mesh is refused.
SceneObject* hullZone(const std::vector<Vec3>& v, const std::vector<uint32_t>& idx) {
    SceneObject* zone = SceneObject::create("Zone");
    auto* m = zone->addComponent<MeshCollider>();
    m->setIsTrigger(true);
    return m->setTriangles(v, idx) ? zone : nullptr;
}
}  // namespace

TEST_F(PhysicsTest, ContactEnterStayExitWithImpactRecord) {
    auto* g = ground();
    auto* b = box("Box", {0, 0.5f + 5.0f, 0}, {1, 1, 1}, 10.0f);
    auto* onBox = b->addComponent<EventLog>();
    auto* onGround = g->addComponent<EventLog>();
    // Falls 5 m: about sqrt(2 g h) = 9.9 m/s at impact.
    Collision first;
    for (int i = 0; i < 100 && onBox->lines.empty(); ++i) steps(1);
    ASSERT_EQ(onBox->lines, (Lines{"enter:Ground"}));
    first = onBox->last;
    EXPECT_EQ(first.collider, g->getComponent<BoxCollider>());
    EXPECT_EQ(first.thisCollider, b->getComponent<BoxCollider>());
    EXPECT_EQ(first.rigidbody, nullptr);
    EXPECT_EQ(first.sceneObject, g);
    EXPECT_NEAR(first.relativeVelocity.y, 9.9f,
                0.5f);  // ground relative to the falling box: upward
    EXPECT_GT(first.contactCount, 0);
    EXPECT_GT(first.contacts[0].normal.y, 0.99f);  // from the ground toward the box
    EXPECT_GT(first.impulse.y, 10.0f * 9.0f);
    EXPECT_EQ(onGround->lines, (Lines{"enter:Box"}));
    EXPECT_EQ(onGround->last.rigidbody, b->getComponent<RigidBody>());
    EXPECT_LT(onGround->last.contacts[0].normal.y, -0.99f);

    steps(20);
    EXPECT_EQ(onBox->takeFolded(), (Lines{"enter:Ground", "stay:Ground"}));
    EXPECT_NEAR(onBox->last.relativeVelocity.y, first.relativeVelocity.y,
                1e-5f);  // of the first contact
    b->transform().setPosition({0, 10, 0});
    steps(2);
    EXPECT_EQ(onBox->takeFolded(), (Lines{"exit:Ground"}));
    onGround->lines.clear();
    steps(5);
    EXPECT_TRUE(onGround->lines.empty());
}

// An exit tells the impulse of the pair's last step, whether the bodies part or a
// collider leaves the world; each pair its own, with two boxes of different weight
// resting side by side and a zone's pairs (which keep no contact points) among them.
TEST_F(PhysicsTest, ExitRecordsTellEachPairsLastImpulse) {
    struct Records : Component {
        Collision stay, exit;
        int exits = 0;
        void onCollisionStay(const Collision& c) override { stay = c; }
        void onCollisionExit(const Collision& c) override {
            exit = c;
            ++exits;
        }
    };
    auto* g = ground();
    auto* light = box("Light", {-2, 0.5f, 0}, {1, 1, 1}, 5.0f);
    auto* heavy = box("Heavy", {2, 0.5f, 0}, {1, 1, 1}, 40.0f);
    auto* zone = box("Zone", {0, 0.5f, 0}, {6, 2, 2}, 0.0f, true);
    auto* onZone = zone->addComponent<EventLog>();
    auto* onLight = light->addComponent<Records>();
    auto* onHeavy = heavy->addComponent<Records>();
    steps(40);
    ASSERT_GT(onLight->stay.contactCount, 0);
    ASSERT_GT(onHeavy->stay.contactCount, 0);
    // At rest each carries its weight over the step.
    const float dt = Time::fixedDeltaTime();
    EXPECT_NEAR(onLight->stay.impulse.y, 5.0f * 9.81f * dt, 0.05f);
    EXPECT_NEAR(onHeavy->stay.impulse.y, 40.0f * 9.81f * dt, 0.4f);
    const Lines zoneHeard = onZone->takeFolded();
    ASSERT_GE(zoneHeard.size(), 3u);
    EXPECT_EQ(Lines(zoneHeard.begin(), zoneHeard.begin() + 3),
              (Lines{"tenter:Ground", "tenter:Light", "tenter:Heavy"}));

    // Parted by code: the exit carries the last stay's impulse, no points.
    const Vec3 lightLast = onLight->stay.impulse;
    light->transform().setPosition({-2, 10, 0});
    steps(1);
    ASSERT_EQ(onLight->exits, 1);
    EXPECT_EQ(onLight->exit.impulse, lightLast);
    EXPECT_EQ(onLight->exit.contactCount, 0);
    EXPECT_EQ(onLight->exit.collider, g->getComponent<BoxCollider>());
    EXPECT_EQ(onHeavy->exits, 0);

    // The ground leaves the world: the heavy box hears its exit with its own impulse.
    const Vec3 heavyLast = onHeavy->stay.impulse;
    g->getComponent<BoxCollider>()->setEnabled(false);
    ASSERT_EQ(onHeavy->exits, 1);
    EXPECT_EQ(onHeavy->exit.impulse, heavyLast);
    EXPECT_EQ(onHeavy->exit.contactCount, 0);
    EXPECT_EQ(onLight->exits, 1);
}

TEST_F(PhysicsTest, EventsReachTheBodyObjectOfAChildCollider) {
    ground();
    auto* car = SceneObject::create("Car");
    car->transform().setPosition({0, 1, 0});
    car->addComponent<RigidBody>()->setMass(100.0f);
    auto* onCar = car->addComponent<EventLog>();
    auto* col = SceneObject::create("collision", car);
    col->addComponent<BoxCollider>()->setSize({2, 1, 4});
    auto* onChild = col->addComponent<EventLog>();
    steps(40);
    EXPECT_EQ(onCar->takeFolded(), (Lines{"enter:Ground", "stay:Ground"}));
    EXPECT_EQ(onChild->takeFolded(), (Lines{"enter:Ground", "stay:Ground"}));
    EXPECT_EQ(onCar->last.thisCollider, col->getComponent<BoxCollider>());
}

TEST_F(PhysicsTest, ZoneReportsBodiesPassingThrough) {
    auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2}, 0.0f, true);
    auto* onZone = zone->addComponent<EventLog>();
    auto* b = box("Runner", {-3, 0, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
    auto* onRunner = b->addComponent<EventLog>();
    auto* rb = b->getComponent<RigidBody>();
    rb->setUseGravity(false);
    rb->setVelocity({5, 0, 0});
    steps(60);  // 6 m: in and out again
    EXPECT_EQ(onZone->takeFolded(), (Lines{"tenter:Runner", "tstay:Runner", "texit:Runner"}));
    EXPECT_EQ(onRunner->takeFolded(), (Lines{"tenter:Zone", "tstay:Zone", "texit:Zone"}));
    EXPECT_NEAR(rb->velocity().x, 5.0f, 1e-4f);  // zones push nothing
}

// Callbacks go to the enabled components of an active object, in order; one that
// switches its object off stops the rest from hearing that event and any after it.
TEST_F(PhysicsTest, ObjectSwitchedOffByACallbackHearsNoMore) {
    struct SwitchOff : Component {
        void onTriggerEnter(Collider&) override { sceneObject().setActive(false); }
    };
    auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2}, 0.0f, true);
    auto* onZone = zone->addComponent<EventLog>();
    auto* b = box("Runner", {-1.6f, 0, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
    b->getComponent<RigidBody>()->setUseGravity(false);
    b->getComponent<RigidBody>()->setVelocity({5, 0, 0});
    auto* first = b->addComponent<EventLog>();
    auto* off = b->addComponent<EventLog>();
    off->setEnabled(false);
    b->addComponent<SwitchOff>();
    auto* last = b->addComponent<EventLog>();
    steps(30);
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_EQ(first->takeFolded(), (Lines{"tenter:Zone"}));
    EXPECT_TRUE(off->takeFolded().empty());
    EXPECT_TRUE(last->takeFolded().empty());
    EXPECT_EQ(onZone->takeFolded(), (Lines{"tenter:Runner", "texit:Runner"}));
}

// Events reach only the components whose class has that callback (inherited ones
// too, and one made without the engine's notes), in component order, interleaved
// with components that hear none.
TEST_F(PhysicsTest, EachCallbackReachesTheComponentsThatHaveItInOrder) {
    static Lines heard;
    struct EntersOnly : Component {
        std::string tag = "a";
        void onTriggerEnter(Collider& o) override {
            heard.push_back(tag + " tenter:" + o.sceneObject().name());
        }
    };
    struct AlsoStaysAndExits : EntersOnly {
        void onTriggerStay(Collider& o) override {
            heard.push_back(tag + " tstay:" + o.sceneObject().name());
        }
        void onTriggerExit(Collider& o) override {
            heard.push_back(tag + " texit:" + o.sceneObject().name());
        }
    };
    struct Deaf : Component {
        void fixedUpdate() override {}
    };
    struct TouchesOnly : Component {
        void onCollisionStay(const Collision& c) override {
            heard.push_back("t stay:" + c.collider->sceneObject().name());
        }
    };
    heard.clear();
    ground();
    auto* zone = box("Zone", {0, 1, 0}, {2, 2, 2}, 0.0f, true);
    auto* b = box("Runner", {-1.8f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
    b->getComponent<RigidBody>()->setVelocity({8, 0, 0});  // slides through against friction
    b->addComponent<Deaf>();
    b->addComponent<EntersOnly>();
    b->addComponent<TouchesOnly>();
    b->addComponent<Deaf>();
    b->addComponent<AlsoStaysAndExits>()->tag = "b";
    auto unnoted = std::make_unique<AlsoStaysAndExits>();
    unnoted->tag = "c";
    b->attach(std::move(unnoted), true);
    (void)zone;
    steps(120);
    Lines folded, touches;
    for (auto& l : heard) {
        Lines& to = l.rfind("t ", 0) == 0 ? touches : folded;
        if (std::find(to.begin(), to.end(), l) == to.end()) to.push_back(l);
    }
    EXPECT_EQ(touches, (Lines{"t stay:Ground"}));
    EXPECT_EQ(folded, (Lines{"a tenter:Zone", "b tenter:Zone", "c tenter:Zone", "b tstay:Zone",
                             "c tstay:Zone", "b texit:Zone", "c texit:Zone"}));
    // Within one step, the components hear in their order.
    const auto at = [&](const std::string& l) {
        return std::find(heard.begin(), heard.end(), l) - heard.begin();
    };
    EXPECT_LT(at("a tenter:Zone"), at("b tenter:Zone"));
    EXPECT_EQ(at("b tenter:Zone") + 1, at("c tenter:Zone"));
    EXPECT_EQ(at("b texit:Zone") + 1, at("c texit:Zone"));
}

// Objects without a listener are passed over; one added later, to the zone's object
// or to the body's object of a child collider, hears from the next step on.
TEST_F(PhysicsTest, ListenerAddedLaterHearsTheNextEvents) {
    auto* zone = box("Zone", {0, 0, 0}, {6, 6, 6}, 0.0f, true);
    auto* car = SceneObject::create("Car");
    auto* rb = car->addComponent<RigidBody>();
    rb->setUseGravity(false);
    auto* col = SceneObject::create("collision", car);
    col->addComponent<BoxCollider>()->setSize({1, 1, 2});
    steps(10);
    auto* onZone = zone->addComponent<EventLog>();
    steps(2);
    EXPECT_EQ(onZone->takeFolded(), (Lines{"tstay:collision"}));
    auto* onCar = car->addComponent<EventLog>();
    steps(2);
    EXPECT_EQ(onCar->takeFolded(), (Lines{"tstay:Zone"}));
    car->transform().setPosition({20, 0, 0});
    steps(2);
    EXPECT_EQ(onCar->takeFolded(), (Lines{"texit:Zone"}));
    EXPECT_EQ(onZone->takeFolded(), (Lines{"tstay:collision", "texit:collision"}));
}

TEST_F(PhysicsTest, ZoneSeesParkedKinematicAndStaticCollidersAndExitOnDisable) {
    auto* zone = box("Zone", {0, 0, 0}, {4, 4, 4}, 0.0f, true);
    auto* onZone = zone->addComponent<EventLog>();
    auto* parked = box("Parked", {0.5f, 0, 0}, {1, 1, 1}, -1.0f);
    box("Post", {-1, 0, 0}, {0.5f, 3, 0.5f});
    steps(3);
    auto lines = onZone->takeFolded();
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    EXPECT_EQ(lines, (Lines{"tenter:Parked", "tenter:Post", "tstay:Parked", "tstay:Post"}));

    auto* pc = parked->getComponent<BoxCollider>();
    pc->setEnabled(false);  // exit at once, then silence
    EXPECT_EQ(onZone->lines, (Lines{"texit:Parked"}));
    onZone->lines.clear();
    steps(2);
    EXPECT_EQ(onZone->takeFolded(), (Lines{"tstay:Post"}));
    pc->setEnabled(true);
    steps(1);
    EXPECT_EQ(onZone->takeFolded(), (Lines{"tstay:Post", "tenter:Parked"}));
    parked->setActive(false);
    EXPECT_EQ(onZone->lines, (Lines{"texit:Parked"}));
    onZone->lines.clear();
    SceneObject::destroy(SceneObject::find("Post"));
    steps(1);  // destroyed at the end of that frame
    EXPECT_EQ(onZone->takeFolded(), (Lines{"tstay:Post", "texit:Post"}));
}

TEST_F(PhysicsTest, LayerMatrixDecidesContactsAndZones) {
    int debris = Layers::add("debris");
    auto* g = ground();
    auto* zone = box("Zone", {0, 2, 0}, {3, 1, 3}, 0.0f, true);
    auto* onZone = zone->addComponent<EventLog>();
    auto* b = box("Box", {0, 4, 0}, {1, 1, 1}, 1.0f);
    b->setLayer(debris);
    zone->setLayer(debris);
    Physics::ignoreLayerCollision(debris, 0, true);
    EXPECT_TRUE(Physics::getIgnoreLayerCollision(0, debris));
    steps(60);
    EXPECT_LT(b->transform().position().y, -2.0f);  // fell through the ground
    EXPECT_FALSE(onZone->lines.empty());            // debris still meets debris

    Physics::ignoreLayerCollision(debris, debris, true);
    onZone->lines.clear();
    b->transform().setPosition({0, 2, 0});
    steps(2);
    EXPECT_TRUE(onZone->lines.empty());

    Physics::ignoreLayerCollision(0, debris, false);
    b->transform().setPosition({0, 1, 0});
    b->getComponent<RigidBody>()->setVelocity({0, 0, 0});
    steps(40);
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.05f);
    (void)g;
}

TEST_F(PhysicsTest, IgnoredColliderPairPassesThroughUntilAllowed) {
    auto* g = ground();
    auto* b = box("Box", {0, 1, 0}, {1, 1, 1}, 1.0f);
    auto* onBox = b->addComponent<EventLog>();
    auto* gc = g->getComponent<BoxCollider>();
    auto* bc = b->getComponent<BoxCollider>();
    steps(20);
    EXPECT_EQ(onBox->takeFolded(), (Lines{"enter:Ground", "stay:Ground"}));
    Physics::ignoreCollision(*bc, *gc, true);
    EXPECT_TRUE(Physics::getIgnoreCollision(*gc, *bc));
    steps(1);
    EXPECT_EQ(onBox->takeFolded(), (Lines{"exit:Ground"}));
    steps(20);
    EXPECT_LT(b->transform().position().y, 0.0f);
    Physics::ignoreCollision(*bc, *gc, false);
    b->transform().setPosition({0, 1, 0});
    b->getComponent<RigidBody>()->setVelocity({0, 0, 0});
    steps(30);
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(onBox->takeFolded().front(), "enter:Ground");
}

// Zone pairs whose two sides stand still are not tested again; anything that
// moves either side (code moving a static zone, a body resting or falling
// asleep in it, a parked body moved by hand) must still give the right events.
TEST_F(PhysicsTest, StillZonePairsKeepTheirStateUntilEitherSideMoves) {
    auto* zone = box("Zone", {0, 0, 0}, {4, 4, 4}, 0.0f, true);
    auto* onZone = zone->addComponent<EventLog>();
    box("Post", {1, 0, 0}, {0.5f, 3, 0.5f});
    auto* parked = box("Parked", {-1, 0, 0}, {1, 1, 1}, -1.0f);
    steps(30);
    auto lines = onZone->takeFolded();
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    EXPECT_EQ(lines, (Lines{"tenter:Parked", "tenter:Post", "tstay:Parked", "tstay:Post"}));

    // The zone moved away by code: both leave; moved back: both enter again.
    zone->transform().setPosition({20, 0, 0});
    steps(2);
    lines = onZone->takeFolded();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"texit:Parked", "texit:Post"}));
    zone->transform().setPosition({0, 0, 0});
    steps(2);
    lines = onZone->takeFolded();
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    EXPECT_EQ(lines, (Lines{"tenter:Parked", "tenter:Post", "tstay:Parked", "tstay:Post"}));

    // A parked body moved out by hand leaves while the post stays.
    parked->transform().setPosition({-10, 0, 0});
    steps(2);
    EXPECT_EQ(onZone->takeFolded(), (Lines{"tstay:Post", "texit:Parked", "tstay:Post"}));
}

TEST_F(PhysicsTest, BodyComingToRestInAZoneStaysInItUntilItLeaves) {
    ground();
    auto* zone = box("Zone", {0, 1.5f, 0}, {6, 2, 6}, 0.0f, true);  // clear of the ground
    auto* onZone = zone->addComponent<EventLog>();
    auto* b = box("Crate", {0, 3, 0}, {1, 1, 1}, 1.0f);
    steps(300);  // falls in, settles and may fall asleep
    EXPECT_EQ(onZone->takeFolded(), (Lines{"tenter:Crate", "tstay:Crate"}));
    auto* rb = b->getComponent<RigidBody>();
    rb->setVelocity({8, 0, 0});
    steps(60);
    auto lines = onZone->takeFolded();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "texit:Crate");
}

// A still zone with a body already resting in it must still see a second one
// arrive: by a fall, by a parked body moved in by hand, and by a moving body.
TEST_F(PhysicsTest, SecondBodyEnteringAStillOccupiedZoneGetsItsOwnEnter) {
    ground();
    auto* zone = box("Zone", {0, 1.5f, 0}, {10, 2, 10}, 0.0f, true);
    auto* onZone = zone->addComponent<EventLog>();
    box("First", {-3, 1.0f, -3}, {1, 1, 1}, 1.0f);
    steps(300);  // rests inside, may fall asleep; the zone pair goes still
    onZone->lines.clear();

    auto* parked = box("Parked", {30, 1.0f, 0}, {1, 1, 1}, -1.0f);
    steps(5);
    onZone->lines.clear();
    parked->transform().setPosition({3, 1.0f, 3});
    steps(3);
    auto lines = onZone->takeFolded();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "tenter:Parked"), lines.end());

    auto* mover = box("Mover", {-20, 1.5f, 0}, {1, 1, 1}, 1.0f);  // flies in, clear of the ground
    mover->getComponent<RigidBody>()->setUseGravity(false);
    mover->getComponent<RigidBody>()->setVelocity({10, 0, 0});
    steps(120);
    lines = onZone->takeFolded();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "tenter:Mover"), lines.end());

    auto* dropped = box("Dropped", {0, 8.0f, 0}, {1, 1, 1}, 1.0f);
    (void)dropped;
    steps(120);
    lines = onZone->takeFolded();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "tenter:Dropped"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "texit:First"), lines.end())
        << "the first stays in";
}

// Zones are tested for overlap only. Shapes whose bounds overlap while the
// shapes do not (a box turned 45 degrees, a wedge-shaped hull) must stay
// silent; a body of two colliders reports only the one that enters.
TEST_F(PhysicsTest, ZoneOverlapFollowsTheShapesNotTheirBounds) {
    // A 2 m box zone turned 45 degrees: its face toward +x+z is the line x + z = 1.414.
    // A 0.2 m cube passes along that face on the line x + z = s: it reaches the face
    // for s < 1.614, and its bounds overlap the zone's for every s below 2.83.
    struct Case {
        const char* what;
        float s;
        bool meets;
    };
    const Case cases[] = {{"through the middle", 0.0f, true},
                          {"grazing the face", 1.5f, true},
                          {"beside the face, inside the bounds", 1.7f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshWorld();
        auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2}, 0.0f, true);
        zone->transform().setRotation(glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0)));
        auto* onZone = zone->addComponent<EventLog>();
        auto* b =
            box("Runner", {0.5f * c.s - 3.0f, 0, 0.5f * c.s + 3.0f}, {0.2f, 0.2f, 0.2f}, 1.0f);
        auto* rb = b->getComponent<RigidBody>();
        rb->setUseGravity(false);
        rb->setVelocity({4, 0, -4});
        steps(80);
        const auto lines = onZone->takeFolded();
        if (c.meets)
            EXPECT_EQ(lines, (Lines{"tenter:Runner", "tstay:Runner", "texit:Runner"}));
        else
            EXPECT_TRUE(lines.empty()) << lines.size();
    }
}

// A small turning cube jumps around a zone, now well inside, now well clear on another
// side, so what parts the two changes from step to step: the zone must say in or out
// exactly as the geometry does, for a box zone and for a hull zone.
TEST_F(PhysicsTest, ZoneAnswersFollowAJumpingBodyAroundEverySide) {
    for (const bool hull : {false, true}) {
        SCOPED_TRACE(hull ? "hull zone" : "box zone");
        freshWorld();
        SceneObject* zone = nullptr;
        if (hull) {
            std::vector<Vec3> v;
            for (int i = 0; i < 8; ++i)
                v.emplace_back(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
            zone = hullZone(v, {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});
            ASSERT_TRUE(zone);
        } else {
            zone = box("Zone", {0, 0, 0}, {2, 2, 2}, 0.0f, true);
        }
        zone->transform().setRotation(glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0)));
        auto* b = box("Runner", {5, 0, 0}, {0.2f, 0.2f, 0.2f}, 1.0f);
        auto* rb = b->getComponent<RigidBody>();
        rb->setUseGravity(false);
        auto* log = b->addComponent<EventLog>();
        // In: within 0.7 m of the centre. Out: 1.8 m away or more, beyond any corner.
        const bool pattern[] = {false, false, true,  false, true, true,  false, false,
                                false, true,  false, true,  true, false, true,  false};
        int ins = 0;
        for (int k = 0; k < 64; ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            const bool in = pattern[k % 16];
            const float a = glm::radians(37.0f * float(k));
            const float r = in ? 0.7f * float(k % 3) / 2.0f : 1.8f + 0.3f * float(k % 4);
            const float y = in ? 0.3f * std::sin(float(k)) : 0.9f * std::sin(float(k));
            b->transform().setPositionAndRotation(
                {r * std::cos(a), y, r * std::sin(a)},
                glm::angleAxis(a, glm::normalize(Vec3(1, 2, float(k % 5) - 2.0f))));
            rb->setVelocity({0, 0, 0});
            rb->setAngularVelocity({0, 0, 0});
            log->lines.clear();
            steps(1);
            const bool heard = !log->lines.empty() && log->lines.back() != "texit:Zone";
            EXPECT_EQ(heard, in);
            ins += in;
        }
        EXPECT_EQ(ins, 28);
    }
}

TEST_F(PhysicsTest, HullZoneAndTwoColliderBodyReportPerCollider) {
    // A hull zone: a wedge whose slope runs from 2 m high at z=-2 to 0 at z=+2.
    auto* zone = SceneObject::create("Wedge");
    auto* m = zone->addComponent<MeshCollider>();
    const std::vector<Vec3> v = {{-2, 0, -2}, {2, 0, -2},  {-2, 0, 2},
                                 {2, 0, 2},   {-2, 2, -2}, {2, 2, -2}};
    const std::vector<uint32_t> idx = {0, 1, 2, 1, 3, 2, 0, 4, 1, 1, 4, 5,
                                       2, 4, 0, 3, 1, 5, 2, 3, 4, 3, 5, 4};
    ASSERT_TRUE(m->setTriangles(v, idx));
    m->setIsTrigger(true);
    auto* onZone = zone->addComponent<EventLog>();

    // A body with a low box and a high box, over the wedge's low end: only the low
    // box meets the slope there; moved over the high end, both do.
    auto* car = SceneObject::create("Body");
    car->transform().setPosition({0, 0, 1.8f});
    auto* rb = car->addComponent<RigidBody>();
    rb->setIsKinematic(true);
    auto* low = SceneObject::create("Low", car);
    low->transform().setLocalPosition({0, 0.1f, 0});
    low->addComponent<BoxCollider>()->setSize({0.5f, 0.2f, 0.2f});
    auto* high = SceneObject::create("High", car);
    high->transform().setLocalPosition({0, 1.2f, 0});
    high->addComponent<BoxCollider>()->setSize({0.5f, 0.2f, 0.2f});
    steps(2);
    EXPECT_EQ(onZone->takeFolded(), (Lines{"tenter:Low", "tstay:Low"}));
    car->transform().setPosition({0, 0, -1.5f});
    steps(2);
    auto lines = onZone->takeFolded();
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    EXPECT_EQ(lines, (Lines{"tenter:High", "tstay:High", "tstay:Low"}));
    car->transform().setPosition({0, 3, 0});
    steps(1);
    lines = onZone->takeFolded();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"texit:High", "texit:Low"}));
}

// A zone carried by a body (a traffic car's sensor) stays in the world, inert,
// while disabled: it hears and makes nothing, comes back with its pairs, and a
// size set while it was off is the size it comes back with.
TEST_F(PhysicsTest, DisabledBodyZoneIsSilentAndComesBackAsItIsNow) {
    auto* target = box("Target", {0, 0, 3}, {1, 1, 1});
    auto* onTarget = target->addComponent<EventLog>();
    auto* car = box("Car", {0, 0, 0}, {1, 1, 1}, -1.0f);  // parked: kinematic
    auto* sensorObj = SceneObject::create("Sensor", car);
    sensorObj->transform().setLocalPosition({0, 0, 2});
    auto* sensor = sensorObj->addComponent<BoxCollider>();
    sensor->setSize({1, 1, 2});
    sensor->setIsTrigger(true);
    auto* onSensor = sensorObj->addComponent<EventLog>();
    steps(2);
    EXPECT_EQ(onSensor->takeFolded(), (Lines{"tenter:Target", "tstay:Target"}));
    EXPECT_EQ(onTarget->takeFolded(), (Lines{"tenter:Sensor", "tstay:Sensor"}));

    sensor->setEnabled(false);
    EXPECT_EQ(onTarget->takeFolded(), (Lines{"texit:Sensor"}));
    std::vector<Collider*> found;
    EXPECT_EQ(Physics::overlapSphere({0, 0, 2}, 0.2f, found, ~0u, true), 0);  // no query sees it
    steps(3);
    EXPECT_TRUE(onTarget->takeFolded().empty());

    sensor->setEnabled(true);  // still over the target: in again
    steps(1);
    EXPECT_EQ(onTarget->takeFolded(), (Lines{"tenter:Sensor"}));
    sensor->setEnabled(false);
    sensor->setSize({1, 1, 0.5f});  // now short of the target (it starts at z = 2.5)
    onTarget->takeFolded();
    sensor->setEnabled(true);
    steps(2);
    EXPECT_TRUE(onTarget->takeFolded().empty());
    EXPECT_EQ(Physics::overlapSphere({0, 0, 2}, 0.2f, found, ~0u, true), 1);
    sensor->setEnabled(false);
    SceneObject::destroy(sensorObj);  // destroyed while off
    steps(2);
    EXPECT_TRUE(onTarget->takeFolded().empty());
}

// A road block put aside and brought back elsewhere (its zone and scenery are
// static, switched off and on with the block): while off nothing hears or finds
// it; back on it is where the block is now, not where it was, and a shape or
// trigger flag set while it was off is what it comes back with.
TEST_F(PhysicsTest, StaticCollidersSwitchedOffAndOnComeBackWhereAndAsTheyAreNow) {
    auto* block = SceneObject::create("Block");
    auto* zoneObj = box("Zone", {1.2f, 0, 0}, {2, 4, 4}, 0.0f, true);
    zoneObj->transform().setParent(&block->transform());
    auto* onZone = zoneObj->addComponent<EventLog>();
    auto* wall = box("Wall", {-2.5f, 0, 0}, {4.4f, 4, 4});
    wall->transform().setParent(&block->transform());
    auto* car = box("Car", {0, 0, 0}, {1, 1, 1}, -1.0f);  // kinematic, held still
    auto* onCar = car->addComponent<EventLog>();
    std::vector<Collider*> found;
    RaycastHit hit;
    steps(2);
    EXPECT_EQ(onZone->takeFolded(), (Lines{"tenter:Car", "tstay:Car"}));
    EXPECT_EQ(onCar->takeFolded(), (Lines{"tenter:Zone", "tstay:Zone"}));

    block->setActive(false);  // the car hears the zone leave
    EXPECT_TRUE(onZone->takeFolded().empty());
    EXPECT_EQ(onCar->takeFolded(), (Lines{"texit:Zone"}));
    steps(2);
    EXPECT_TRUE(onCar->takeFolded().empty());
    EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 0.2f, found, ~0u, true), 1);   // the car only
    EXPECT_FALSE(Physics::raycast({-5, 1.5f, 0}, {1, 0, 0}, 4.0f, hit, ~0u));  // wall gone
    block->transform().setPosition({0, 0, 30});                                // moved while off

    block->setActive(true);
    steps(2);
    EXPECT_TRUE(onCar->takeFolded().empty());  // not where it was
    ASSERT_TRUE(Physics::raycast({-5, 1.5f, 30}, {1, 0, 0}, 4.0f, hit, ~0u));
    EXPECT_EQ(hit.collider, wall->getComponent<BoxCollider>());
    EXPECT_FALSE(Physics::raycast({-5, 1.5f, 0}, {1, 0, 0}, 4.0f, hit, ~0u));
    car->transform().setPosition({0, 0, 30});
    steps(2);
    EXPECT_EQ(onCar->takeFolded(), (Lines{"tenter:Zone", "tstay:Zone"}));

    // Changed while off: a smaller zone that no longer reaches the car, a wall
    // that became a zone (a ray no longer stops at it).
    block->setActive(false);
    onCar->takeFolded();
    zoneObj->getComponent<BoxCollider>()->setCenter({0, 0, 3});
    zoneObj->getComponent<BoxCollider>()->setSize({1, 1, 1});
    wall->getComponent<BoxCollider>()->setIsTrigger(true);
    block->setActive(true);
    steps(2);
    auto lines = onCar->takeFolded();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "tenter:Zone"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "tenter:Wall"), 1);
    EXPECT_FALSE(Physics::raycast({-5, 1.5f, 30}, {1, 0, 0}, 4.0f, hit, ~0u));
    block->setActive(false);
    EXPECT_EQ(onCar->takeFolded(), (Lines{"texit:Wall"}));
    SceneObject::destroy(block);  // destroyed while off
    steps(2);
    EXPECT_TRUE(onCar->takeFolded().empty());
}

// A turn's zone: the convex hull of a curved band (a quarter turn between radii 20
// and 50, as the road's generator makes it). A car-sized box is in it wherever it
// touches the hull, and stays in it while driven along the whole turn.
TEST_F(PhysicsTest, TurnZoneHullHoldsACarAlongTheWholeTurn) {
    // Far out along the road, as a turn block is after a few minutes of driving.
    const Vec3 far(1200.0f, 0.0f, 2600.0f);
    auto makeZone = [&] {
        auto* zone = SceneObject::create("Turn");
        zone->transform().setPosition(far);
        auto* m = zone->addComponent<MeshCollider>();
        std::vector<Vec3> v;
        std::vector<uint32_t> idx;
        const int steps = 12;
        for (int i = 0; i <= steps; ++i) {
            const float a = glm::radians(90.0f * float(i) / float(steps));
            for (float r : {20.0f, 50.0f})
                for (float y : {-2.0f, 8.0f}) v.push_back({r * std::cos(a), y, r * std::sin(a)});
        }
        for (uint32_t i = 0; i < uint32_t(steps); ++i) {
            const uint32_t a = i * 4, b = a + 4;
            idx.insert(idx.end(),
                       {a, a + 2, b + 2, a, b + 2, b, a + 1, b + 1, b + 3, a + 1, b + 3, a + 3});
        }
        EXPECT_TRUE(m->setTriangles(v, idx));
        m->setIsTrigger(true);
        return zone->addComponent<EventLog>();
    };
    auto at = [&](float radius, float degrees, float y) {
        const float a = glm::radians(degrees);
        return far + Vec3(radius * std::cos(a), y, radius * std::sin(a));
    };
    struct Case {
        const char* what;
        Vec3 pos;
        bool in;
    };
    const Case cases[] = {
        {"on the road mid-turn", at(35, 45, 0.7f), true},
        {"near the entry line", at(35, 1, 0.7f), true},
        {"between the inner arc and its chord", at(16, 45, 0.7f), true},
        {"inside the chord", at(10, 45, 0.7f), false},
        {"straddling the outer edge", at(49.5f, 45, 0.7f), true},
        {"beyond the outer edge", at(53, 40, 0.7f), false},
        {"above the zone", at(35, 45, 12.0f), false},
        {"before the entry line", at(35, -8, 0.7f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshWorld();
        EventLog* onZone = makeZone();
        auto* car = box("Car", c.pos, {2, 1.4f, 4.5f}, -1.0f);
        car->transform().setRotation(glm::angleAxis(glm::radians(-45.0f), Vec3(0, 1, 0)));
        steps(2);
        if (c.in)
            EXPECT_EQ(onZone->takeFolded(), (Lines{"tenter:Car", "tstay:Car"}));
        else
            EXPECT_TRUE(onZone->takeFolded().empty());
    }

    freshWorld();
    EventLog* onZone = makeZone();
    auto* car = box("Car", at(35, -10, 0.7f), {2, 1.4f, 4.5f}, -1.0f);
    Lines seen;
    for (int i = 0; i <= 220; ++i) {  // -10 to 100 degrees, half a degree a step
        const float deg = -10.0f + 0.5f * float(i);
        car->transform().setPositionAndRotation(at(35, deg, 0.7f),
                                                glm::angleAxis(glm::radians(-deg), Vec3(0, 1, 0)));
        steps(1);
        for (const std::string& l : onZone->takeFolded())
            if (l != "tstay:Car") seen.push_back(l + " at " + std::to_string(deg));
    }
    ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0].rfind("tenter:Car", 0), 0u) << seen[0];
    EXPECT_EQ(seen[1].rfind("texit:Car", 0), 0u) << seen[1];
}

// Zone answers are kept from step to step while the moving side stays within what
// the last test allows. At every step the zone must still say exactly what the
// exact test says of the poses the step starts from: for a turning body gliding in
// and out across a box zone's and a hull zone's faces, a small zone walked along by
// code, and a zone slid away by code from under the body inside it.
TEST_F(PhysicsTest, KeptZoneAnswersMatchTheExactTestAtEveryStep) {
    using physics_detail::PhysicsWorld;
    struct Case {
        const char* what;
        bool hull;        // a hull zone rather than a box
        bool walked;      // the mover is a small zone moved by code, not a body
        bool zoneSlides;  // the zone slides off by code half-way
    };
    const Case cases[] = {{"body through a box zone", false, false, false},
                          {"body through a hull zone", true, false, false},
                          {"zone walked through a box zone", false, true, false},
                          {"zone walked through a hull zone", true, true, false},
                          {"box zone sliding off a body", false, false, true},
                          {"hull zone sliding off a body", true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshWorld();
        SceneObject* zone = nullptr;
        if (c.hull) {
            // A wedge: 6 m long, its top sloping from 3 m down to 1 m.
            zone = hullZone({{-3, -1, -2},
                             {3, -1, -2},
                             {-3, -1, 2},
                             {3, -1, 2},
                             {-3, 3, -2},
                             {3, 1, -2},
                             {-3, 3, 2},
                             {3, 1, 2}},
                            {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                             2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3});
            ASSERT_TRUE(zone);
        } else {
            zone = box("Zone", {0, 0, 0}, {6, 3, 4}, 0.0f, true);
        }
        zone->transform().setRotation(glm::angleAxis(glm::radians(20.0f), Vec3(0, 1, 0)));
        SceneObject* mover =
            box("Mover", {-6, 0.3f, -0.4f}, {1, 0.8f, 2}, c.walked ? 0.0f : 1.0f, c.walked);
        RigidBody* rb = mover->getComponent<RigidBody>();
        if (rb) {
            rb->setUseGravity(false);
            rb->setVelocity({3.1f, 0.4f, 0.2f});
            rb->setAngularVelocity({0.2f, 1.3f, -0.1f});
        }
        auto* log = mover->addComponent<EventLog>();
        steps(1);
        log->lines.clear();
        PhysicsWorld* w = PhysicsWorld::get();
        ASSERT_NE(w, nullptr);
        auto objectOf = [&](SceneObject* o) -> const btCollisionObject* {
            const auto& all = w->bullet().getCollisionObjectArray();
            for (int i = 0; i < all.size(); ++i) {
                const physics_detail::Entry* e = physics_detail::entryOf(all[i]);
                if (e && ((e->collider && &e->collider->sceneObject() == o) ||
                          (e->body && &e->body->sceneObject() == o)))
                    return all[i];
            }
            return nullptr;
        };
        int ins = 0, changes = 0;
        bool was = false;
        for (int k = 0; k < 240; ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            if (c.walked) {
                // Along a wavy line across the zone, turning as it goes.
                const float t = 0.02f * float(k);
                mover->transform().setPositionAndRotation(
                    {-6.0f + 3.0f * t, 0.3f + 1.2f * std::sin(2.0f * t), 0.5f * std::cos(3.0f * t)},
                    glm::angleAxis(0.7f * t, glm::normalize(Vec3(0.2f, 1, 0.1f))));
            }
            if (c.zoneSlides && k >= 60)
                zone->transform().setPosition({0.0f, 0.0f, 0.15f * float(k - 60)});
            Physics::syncTransforms();
            const btCollisionObject* oz = objectOf(zone);
            const btCollisionObject* om = objectOf(mover);
            ASSERT_TRUE(oz && om);
            const bool expected = (PhysicsWorld::zoneOverlapMask(oz, om) & 1u) != 0;
            steps(1);
            const bool heard = !log->lines.empty() && log->lines.back() != "texit:Zone";
            log->lines.clear();
            EXPECT_EQ(heard, expected);
            ins += expected;
            changes += expected != was;
            was = expected;
        }
        // The mover goes in and comes out again.
        EXPECT_GT(ins, 10);
        EXPECT_GE(changes, 2);
    }
}

// A body of one collider sliding fast off the edge of what it rests on: it is heard
// touching until the step its bounds leave the ground's, where the contact ends, and
// nothing after (the pair lingers in the broadphase a while), for the ground as a box
// and as a triangle mesh.
TEST_F(PhysicsTest, BodySlidingOffTheGroundsEdgeLeavesItAtOnce) {
    for (const bool mesh : {false, true}) {
        SCOPED_TRACE(mesh ? "mesh ground" : "box ground");
        freshWorld();
        if (mesh) {
            auto* g = SceneObject::create("Ground");
            auto* m = g->addComponent<MeshCollider>();
            ASSERT_TRUE(m->setTriangles({{-20, 0, -20}, {20, 0, -20}, {-20, 0, 20}, {20, 0, 20}},
                                        {0, 2, 1, 1, 2, 3}));
        } else {
            box("Ground", {0, -0.5f, 0}, {40, 1, 40});
        }
        // Resting crates: with many pairs the broadphase drops a parted one only later.
        for (int i = 0; i < 30; ++i)
            box("Still" + std::to_string(i),
                {-15.0f + 4.0f * float(i % 6), 0.5f, 4.0f * float(i / 6) - 12.0f}, {1, 1, 1}, 1.0f)
                ->getComponent<RigidBody>()
                ->setUseGravity(false);
        // Weightless, resting on the ground 2 m from its edge at x = 20.
        auto* crate = box("Crate", {18.0f, 0.5f, 0}, {1, 1, 1}, 1.0f);
        auto* rb = crate->getComponent<RigidBody>();
        rb->setUseGravity(false);
        auto* log = crate->addComponent<EventLog>();
        steps(10);
        EXPECT_EQ(log->takeFolded(), (Lines{"enter:Ground", "stay:Ground"}));
        rb->setVelocity({12, 0, 0});
        bool left = false;
        for (int k = 0; k < 30; ++k) {
            // The step tests the crate where it starts; 10 cm past the edge, it is clear.
            const bool clear = crate->transform().position().x - 0.5f > 20.1f;
            steps(1);
            for (const std::string& l : log->takeFolded()) {
                EXPECT_FALSE(left) << l << " after the exit, step " << k;
                if (l == "exit:Ground")
                    left = true;
                else
                    EXPECT_FALSE(clear) << l << " clear of the edge, step " << k;
            }
        }
        EXPECT_TRUE(left);
        EXPECT_GT(crate->transform().position().x, 22.0f);
    }
}
