/*
 * Drives an input field the way a user would: a press and release to focus it, then text and key
 * events, while lists record what its end-edit and submit callbacks receive. Caret positions are
 * byte offsets into UTF-8 text, yet each edit has to move by whole characters, so most strings mix
 * characters of one to four bytes. The last test checks the UTF-8 stepping functions alone,
 * without a UI world.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "UiTestWorld.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Utf8.h"

using namespace engine;

namespace {

// The field sits on the image in the middle of the screen; its text and placeholder labels are
// children of that image.
class InputFieldTest : public uitest::UiWorld {
protected:
    void SetUp() override {
        UiWorld::SetUp();
        es = Node::Create("EventSystem")->AddComponent<EventSystem>();
        Canvas* c = MakeCanvas("Canvas");
        Image* bg = MakeImage("InputField", c->node(), {0, 0}, {300, 40});
        field = bg->node()->AddComponent<InputField>();
        field->textComponent =
            MakeRect("Text", bg->node(), {0, 0}, {280, 30})->node()->AddComponent<Label>();
        field->placeholder =
            MakeRect("Placeholder", bg->node(), {0, 0}, {280, 30})->node()->AddComponent<Label>();
        // Every call is appended, so tests can check how often an event fired as well as its text.
        field->onEndEdit.Add([this](const std::string& s) { ended.push_back(s); });
        field->onSubmit.Add([this](const std::string& s) { submitted.push_back(s); });
    }
    // Clicks the screen centre, where the field is, through the event system, so selection and
    // focus change together.
    void Focus() {
        es->ProcessPointer(0, {400, 300}, PointerAction::Down);
        es->ProcessPointer(0, {400, 300}, PointerAction::Up);
    }
    // Goes straight to the field and not through the event system, so it works whether or not the
    // field is selected.
    void Key(SDL_Keycode k) { field->OnKeyDown(k, 0); }
    EventSystem* es = nullptr;
    InputField* field = nullptr;
    std::vector<std::string> ended, submitted;
};

}  // namespace

TEST_F(InputFieldTest, TypingNeedsFocusAndEditsByCodePoint) {
    field->OnTextInput("ignored");
    EXPECT_EQ(field->text(), "");
    Focus();
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(es->currentSelected(), field->node());
    field->OnTextInput("h\xC3\xA9llo");      // héllo
    field->OnTextInput("\xF0\x9F\x90\xA6");  // a bird, 4 bytes
    EXPECT_EQ(field->text(), "h\xC3\xA9llo\xF0\x9F\x90\xA6");
    Key(SDLK_BACKSPACE);  // the whole bird goes
    EXPECT_EQ(field->text(), "h\xC3\xA9llo");
    Key(SDLK_HOME);
    Key(SDLK_RIGHT);
    Key(SDLK_RIGHT);  // after é (byte 3)
    // The offset counts bytes: one for h and two for é.
    EXPECT_EQ(field->caretPosition(), 3u);
    Key(SDLK_BACKSPACE);
    EXPECT_EQ(field->text(), "hllo");
    Key(SDLK_DELETE);
    EXPECT_EQ(field->text(), "hlo");
    field->OnTextInput("\xE2\x82\xAC");  // € in the middle
    EXPECT_EQ(field->text(), "h\xE2\x82\xAClo");
    // The caret was at 1 when the three-byte € went in, which put it at 4; one step left must
    // return to 1, not 3.
    Key(SDLK_LEFT);
    EXPECT_EQ(field->caretPosition(), 1u);
    EXPECT_EQ(field->textComponent->text, field->text());
}

TEST_F(InputFieldTest, LimitCountsCharactersAndBadBytesAreDropped) {
    field->characterLimit = 3;
    Focus();
    field->OnTextInput("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");  // four é
    EXPECT_EQ(utf8::CodePointCount(field->text()), 3u);
    Key(SDLK_BACKSPACE);
    // Two é remain, so there is room for one character: a fits, the bad bytes use up no room, and
    // bc is cut. The literal is split because b and c are hex digits and would otherwise join the
    // \x80 escape.
    field->OnTextInput(
        "a\xFF\x80"
        "bc");  // invalid bytes vanish
    EXPECT_EQ(field->text(),
              "\xC3\xA9\xC3\xA9"
              "a");
    // The limit holds for text set from code as well as for typing.
    field->SetText("abcdef");
    EXPECT_EQ(field->text(), "abc");
}

TEST_F(InputFieldTest, EnterSubmitsAndPressElsewhereEndsEditing) {
    Focus();
    field->OnTextInput("name");
    Key(SDLK_RETURN);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"name"}));
    EXPECT_EQ(submitted, (std::vector<std::string>{"name"}));
    EXPECT_EQ(es->currentSelected(), nullptr);

    Focus();
    // Focusing again keeps the old text, and the new character goes after it.
    field->OnTextInput("!");
    es->ProcessPointer(0, {50, 50}, PointerAction::Down);  // empty space
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended.back(), "name!");
    // Still one entry: leaving the field by a press elsewhere ends the edit but does not submit
    // it.
    EXPECT_EQ(submitted.size(), 1u);
}

TEST_F(InputFieldTest, PlaceholderShowsOnlyWhileEmptyAndCaretBlinks) {
    world.Step();
    EXPECT_TRUE(field->placeholder->enabled());
    field->SetText("x");
    world.Step();
    EXPECT_FALSE(field->placeholder->enabled());
    EXPECT_FALSE(field->IsCaretVisible());
    Focus();
    field->caretBlinkRate = 1.0f;  // on for 0.5 s, off for 0.5 s
    field->MoveCaretTo(0);
    EXPECT_TRUE(field->IsCaretVisible());
    // 40/60 is about 0.67 s, well inside the off half that runs from 0.5 to 1 s.
    for (int i = 0; i < 40; ++i) world.Step();  // 40/60 s later: off
    EXPECT_FALSE(field->IsCaretVisible());
}

TEST(InputUtf8, StepsNeverSplitCharacters) {
    const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\xA6";
    std::vector<size_t> forward;
    for (size_t i = 0; i < s.size(); i = utf8::Next(s, i)) forward.push_back(i);
    // The characters take 1, 2, 3 and 4 bytes, so they start at 0, 1, 3 and 6 in a string of 10
    // bytes.
    EXPECT_EQ(forward, (std::vector<size_t>{0, 1, 3, 6}));
    EXPECT_EQ(utf8::Previous(s, s.size()), 6u);
    EXPECT_EQ(utf8::Previous(s, 6), 3u);
    EXPECT_EQ(utf8::Previous(s, 1), 0u);
    // A lone continuation byte counts as one character.
    EXPECT_EQ(utf8::CodePointCount("\x80"
                                   "a"),
              2u);
    EXPECT_EQ(utf8::Previous("a\x80", 2), 1u);
}
