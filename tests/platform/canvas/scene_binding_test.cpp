// Buttons from scene files: "onClick" bindings name an object and a call, resolved when the button
// is clicked; they survive removeAllCodeListeners, copy with templates and report bad data.
#include "canvas_rig.h"

#include "platform/scene/scene.h"

#include <nlohmann/json.hpp>

namespace tall::testing {
namespace {

// A game component that answers named calls from the UI.
class Hud : public Component, public UiCallTarget {
 public:
  TALL_COMPONENT(Hud)
  bool onUiCall(std::string_view name) override {
    // Returning false means the call was not answered, which is what leads to the "no component
    // ... answers" message in the log.
    if (name != "Retry" && name != "HidePanel") return false;
    calls.emplace_back(name);
    // The clicked button sits under Panel, so this switches off the button's own parent while its
    // click is still being handled. The lookup is not checked for null, so the object must have a
    // child named Panel.
    if (name == "HidePanel") object().transform().find("Panel")->object().setActive(false);
    return true;
  }
  std::vector<std::string> calls;
};

// Loads a small scene, UI/Panel/Retry, in which each test supplies the components of the Retry
// object, then clicks it through the rig's pointer.
class ButtonScenes : public CanvasRig {
 protected:
  ButtonScenes() : templates_(TALL_SOURCE_DIR "/assets", engine_.registry, engine_.world.layers()) {
    // The scene text names the type Hud, so it has to be registered before the first load.
    engine_.registry.add<Hud>();
  }
  // The argument is pasted into the JSON after a trailing comma, so it must be one component
  // object or several separated by commas, never empty. The path given to loadSceneText is the one
  // that error messages start with.
  SceneLoadResult load(const std::string& buttonComponent) {
    const std::string text = R"({"objects": [{"name": "UI", "components": [{"type": "Canvas", "match": 0.5}, {"type": "Hud"}],
        "children": [{"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
          "children": [{"name": "Retry", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [100, 100], "sizeDelta": [200, 80]},
            )" + buttonComponent + R"(]}]}]}]})";
    return loadSceneText(text, "scenes/ui.json", engine_.world, engine_.registry, templates_);
  }
  // Both accessors look the object up afresh and dereference it unchecked, so use them only after
  // a load that succeeded.
  Hud& hud() { return *engine_.world.find("UI")->getComponent<Hud>(); }
  Button& retry() { return *engine_.world.find("UI/Panel/Retry")->getComponent<Button>(); }
  // (200, 140) is the middle of the button: 100 + 200 / 2 and 100 + 80 / 2, at scale one. Press
  // and release each run a frame.
  void tap() {
    press(Vector2(200, 140));
    release(Vector2(200, 140));
  }

  TemplateLibrary templates_;
};

TEST_F(ButtonScenes, RemovingTheCodeListenersKeepsTheSceneBinding) {
  SceneLoadResult r = load(R"({"type": "Button", "onClick": [{"target": "UI", "call": "Retry"}]})");
  ASSERT_TRUE(r.ok()) << r.errorText();
  int codeClicks = 0;
  // Two listeners are added so that the removal below has to clear more than one.
  retry().onClick.addListener([&] { ++codeClicks; });
  retry().onClick.addListener([&] { ++codeClicks; });
  tap();
  EXPECT_EQ(hud().calls, std::vector<std::string>({"Retry"}));
  EXPECT_EQ(codeClicks, 2);

  retry().onClick.removeAllCodeListeners();
  tap();
  EXPECT_EQ(hud().calls, std::vector<std::string>({"Retry", "Retry"}));
  EXPECT_EQ(codeClicks, 2);
  // The binding stays in the list, and its target is the live UI object rather than just a path.
  ASSERT_EQ(retry().onClick.bindings().size(), 1u);
  EXPECT_EQ(retry().onClick.bindings()[0].target.get(), engine_.world.find("UI"));
}

TEST_F(ButtonScenes, BindingsRunInFileOrderBeforeCodeListenersAndMayHideTheScreen) {
  SceneLoadResult r = load(R"({"type": "Button", "onClick": [{"target": "UI", "call": "HidePanel"},
                                                            {"target": "UI", "call": "Retry"}]})");
  ASSERT_TRUE(r.ok()) << r.errorText();
  std::vector<std::string> seen;
  // The listener copies the calls made so far, so finding both names in `seen` proves that the
  // bindings ran before it. It also shows that hiding the panel in the first binding stops neither
  // the second nor the listener.
  retry().onClick.addListener([&] { seen = hud().calls; });
  tap();
  EXPECT_EQ(seen, std::vector<std::string>({"HidePanel", "Retry"}));
  EXPECT_FALSE(engine_.world.find("UI")->transform().find("Panel")->object().activeSelf());
  tap();  // hidden now
  // The count is still 2 because the button under the inactive panel received no click.
  EXPECT_EQ(hud().calls.size(), 2u);
}

// Both bindings load without complaint, since their targets exist and whether anyone answers a
// call is only found out on a click. Hud refuses "Jump", and UI/Panel carries nothing but a
// RectTransform. The code listener must still run after both failures.
TEST_F(ButtonScenes, ACallNobodyAnswersOrAGoneTargetIsLoggedAndSkipped) {
  SceneLoadResult r = load(R"({"type": "Button", "onClick": [{"target": "UI", "call": "Jump"},
                                                            {"target": "UI/Panel", "call": "Retry"}]})");
  ASSERT_TRUE(r.ok()) << r.errorText();
  int codeClicks = 0;
  retry().onClick.addListener([&] { ++codeClicks; });
  LogCapture log(true);
  tap();
  EXPECT_TRUE(log.contains("UI/Panel/Retry: no component on UI answers the call \"Jump\""));
  EXPECT_TRUE(log.contains("no component on UI/Panel answers the call \"Retry\""));
  EXPECT_EQ(codeClicks, 1);

  // The target of a binding set by code goes away.
  SceneObject& gone = engine_.world.spawnObject("Gone");
  // setBindings replaces the two bindings from the file but leaves the code listener in place, so
  // codeClicks goes on to 2 below.
  retry().onClick.setBindings({UiCallBinding{ObjectRef(gone), "Retry"}});
  engine_.world.destroy(gone);
  // A frame passes between destroying the target and the tap, so the click meets a reference whose
  // object has gone.
  frame();
  tap();
  EXPECT_TRUE(log.contains("UI/Panel/Retry: the target of the call \"Retry\" is gone"));
  EXPECT_EQ(codeClicks, 2);
}

// `button` is the component text to load and `message` a fragment that the error text must
// contain.
struct BadBinding {
  const char* name;
  const char* button;
  const char* message;
};

class ButtonSceneErrors : public ButtonScenes, public ::testing::WithParamInterface<BadBinding> {};

TEST_P(ButtonSceneErrors, AreRefusedNamingTheField) {
  SceneLoadResult r = load(GetParam().button);
  EXPECT_FALSE(r.ok());
  const std::string text = r.errorText();
  EXPECT_NE(text.find("scenes/ui.json:"), std::string::npos) << text;
  EXPECT_NE(text.find("Button.onClick"), std::string::npos) << text;
  EXPECT_NE(text.find(GetParam().message), std::string::npos) << text;
  // A refused scene must leave nothing behind, not even the UI root, whose own data was valid.
  EXPECT_EQ(engine_.world.find("UI"), nullptr);
}

// Each row breaks a single rule. UnknownKey puts the fault in the second entry, after a good one,
// so checking only the first would not pass. DanglingTarget is well formed but names an object
// that is not in the scene, and that is refused at load rather than on a click.
INSTANTIATE_TEST_SUITE_P(
    Faults, ButtonSceneErrors,
    ::testing::Values(
        BadBinding{"NotAnArray", R"({"type": "Button", "onClick": {"target": "UI", "call": "Retry"}})", "expected an array"},
        BadBinding{"NoCall", R"({"type": "Button", "onClick": [{"target": "UI"}]})", "onClick[0]: expected {\"target\": object path, \"call\": name}, found an object (\"call\" is missing)"},
        BadBinding{"CallNotAString", R"({"type": "Button", "onClick": [{"target": "UI", "call": 3}]})", "\"call\" is not a name"},
        BadBinding{"UnknownKey",
                   R"({"type": "Button", "onClick": [{"target": "UI", "call": "Retry"}, {"target": "UI", "call": "Retry", "when": 1}]})",
                   "unknown key \"when\""},
        BadBinding{"DanglingTarget", R"({"type": "Button", "onClick": [{"target": "UI/Nowhere", "call": "Retry"}]})",
                   "UI/Nowhere"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonScenes, ACopyKeepsItsBindingsPointedAtItsOwnObjectsButNotTheCodeListeners) {
  SceneLoadResult r = load(R"({"type": "Button", "onClick": [{"target": "UI", "call": "Retry"}]})");
  ASSERT_TRUE(r.ok()) << r.errorText();
  int codeClicks = 0;
  retry().onClick.addListener([&] { ++codeClicks; });
  SceneObject& ui = *engine_.world.find("UI");
  // The original is switched off first because both buttons occupy the same place on the screen,
  // and the tap should reach only the copy. The copy is then switched on explicitly.
  ui.setActive(false);
  SceneObject& copy = instantiate(engine_.world, ui);
  copy.setName("UI2");
  copy.setActive(true);
  Button& copied = *copy.transform().find("Panel/Retry")->object().getComponent<Button>();
  EXPECT_EQ(copied.onClick.codeListenerCount(), 0u);
  ASSERT_EQ(copied.onClick.bindings().size(), 1u);
  // The target was inside the copied tree, so the binding now points at the copy's root. A tap
  // therefore reaches the copy's Hud and leaves the original's calls empty.
  EXPECT_EQ(copied.onClick.bindings()[0].target.get(), &copy);
  tap();
  EXPECT_EQ(copy.getComponent<Hud>()->calls.size(), 1u);
  EXPECT_TRUE(hud().calls.empty());
  EXPECT_EQ(codeClicks, 0);
}

TEST_F(ButtonScenes, TextAndImageFieldsLoadByNameAndDumpBack) {
  // Three components are passed in one string, and all of them land on the Retry object next to
  // its RectTransform.
  SceneLoadResult r = load(R"({"type": "Text", "text": "Level 3", "fontSize": 48, "alignment": "TopLeft", "color": "#FF0000"},
                              {"type": "Image", "shape": "BrokenHeart", "cornerRadius": 12, "color": [0, 1, 0, 0.5]},
                              {"type": "Button", "interactable": false, "onClick": [{"target": "UI", "call": "Retry"}]})");
  ASSERT_TRUE(r.ok()) << r.errorText();
  SceneObject& o = *engine_.world.find("UI/Panel/Retry");
  Text& text = *o.getComponent<Text>();
  EXPECT_EQ(text.text(), "Level 3");
  EXPECT_EQ(text.fontSize, 48.0f);
  EXPECT_EQ(text.alignment, TextAlignment::TopLeft);
  // A colour written with six hex digits gets full alpha.
  EXPECT_EQ(text.color, Color(1, 0, 0, 1));
  // The text is changed after loading so that the dump further down must show the current value,
  // not the one from the file.
  text.setText("Level 4");
  EXPECT_EQ(text.text(), "Level 4");
  Image& image = *o.getComponent<Image>();
  EXPECT_EQ(image.shape, ImageShape::BrokenHeart);
  EXPECT_EQ(image.cornerRadius, 12.0f);
  EXPECT_FALSE(o.getComponent<Button>()->interactable);

  const nlohmann::json button = dumpComponent(*o.getComponent<Button>());
  // The object reference is written back as a path, so the dump equals the binding that was
  // loaded.
  EXPECT_EQ(button["onClick"], nlohmann::json::parse(R"([{"target": "UI", "call": "Retry"}])")) << button.dump();
  EXPECT_EQ(dumpComponent(text)["text"], "Level 4");
  EXPECT_EQ(dumpComponent(image)["shape"], "BrokenHeart");

  // An unknown shape name must be reported under its field rather than replaced by a default.
  SceneLoadResult bad = load(R"({"type": "Image", "shape": "Star"})");
  EXPECT_NE(bad.errorText().find("Image.shape"), std::string::npos) << bad.errorText();
}

// The fixture itself adds only Hud, so these types must already be in the registry from the rig's
// setup. The names are the ones scene files use.
TEST_F(ButtonScenes, RegistersEveryCanvasComponent) {
  for (const char* type : {"Canvas", "RectTransform", "Button", "Text", "Image"}) {
    EXPECT_NE(engine_.registry.find(type), nullptr) << type;
  }
}

}  // namespace
}  // namespace tall::testing
