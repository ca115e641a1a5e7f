/*
 * Builds the login screen as one centred column: logo, username and password fields, a remember
 * toggle, an optional local-development toggle, the login button, a separator and two links.
 * Stored credentials fill in the fields at construction, and a stored username moves the starting
 * focus to the password field. A desktop focus listener and a key listener on the top-level window
 * steer focus and stray typing into initialField. Return in a field or on a toggle, or a click on
 * the button, reaches attemptLogin, which blocks on the login call and guards against re-entry
 * through state. It then stores or forgets the credentials and hands the client to onLoggedIn.
 */
#include "zarvo/ui/login/LoginComponent.h"

#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/ui/dialogs/Launcher.h"
#include "zarvo/web/CredentialStore.h"

namespace zarvo
{

namespace
{
// A plug-in module (a rack unit with two knobs and a jack) above the product's name.
constexpr const char logoSvg[] = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="400" height="280" viewBox="0 0 400 280">
  <defs>
    <linearGradient id="panel" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#4a78d8"/>
      <stop offset="1" stop-color="#2a4f9e"/>
    </linearGradient>
  </defs>
  <rect x="110" y="20" width="180" height="150" rx="18" ry="18" fill="url(#panel)"/>
  <rect x="122" y="32" width="156" height="126" rx="10" ry="10" fill="none" stroke="#ffffff" stroke-opacity="0.35" stroke-width="2"/>
  <circle cx="160" cy="80" r="24" fill="#1c1c1c" stroke="#ffffff" stroke-width="3"/>
  <path d="M160 80 L160 60" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>
  <circle cx="240" cy="80" r="24" fill="#1c1c1c" stroke="#ffffff" stroke-width="3"/>
  <path d="M240 80 L256 66" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>
  <rect x="140" y="124" width="40" height="14" rx="7" ry="7" fill="#ffffff" fill-opacity="0.85"/>
  <rect x="196" y="124" width="14" height="14" rx="7" ry="7" fill="#9fe870"/>
  <rect x="220" y="124" width="40" height="14" rx="7" ry="7" fill="#ffffff" fill-opacity="0.85"/>
  <path d="M200 170 L200 196 M188 196 L212 196 L212 210 L188 210 Z" stroke="#cfd8dc" stroke-width="4" fill="none" stroke-linejoin="round"/>
  <text x="200" y="262" font-family="Verdana" font-size="44" font-weight="bold" fill="#ffffff" text-anchor="middle">Plivenna</text>
</svg>)svg";

// Fields are as wide as the logo, so the column lines up; with a 10-pixel margin on each side, a
// 40-high field takes 60 pixels.
constexpr int fieldWidth = 400;
constexpr int fieldHeight = 40;
constexpr float fieldMargin = 10.0f;
// Each link is 22 high plus 2.5 above and below, so it takes 27 pixels.
constexpr int linkHeight = 22;
constexpr float linkMargin = 2.5f;
} // namespace

const void* LoginComponent::getLogoData() noexcept  { return logoSvg; }
// Minus one leaves out the literal's terminating null, so the logo receives only the SVG text.
size_t LoginComponent::getLogoSize() noexcept        { return sizeof (logoSvg) - 1; }

LoginComponent::LoginComponent (LoggedInCallback callback, Settings& settingsToUse)
    : onLoggedIn (std::move (callback)),
      settings (settingsToUse)
{
    JUCE_ASSERT_MESSAGE_THREAD
    logo = std::make_unique<LogoComponent> (getLogoData(), getLogoSize());
    addAndMakeVisible (*logo);

    errorLabel.setComponentID (errorId);
    errorLabel.setColour (juce::Label::textColourId, juce::Colour (255, 0, 0));
    addAndMakeVisible (errorLabel);

    usernameEditor.setComponentID (usernameId);
    usernameEditor.setJustification (juce::Justification::centredLeft);
    // Any edit clears a shown error; a failed attempt sets it again.
    usernameEditor.onTextChange = [this] { hideError(); };
    usernameEditor.onReturnKey = [this] { loginIfReady(); };
    addAndMakeVisible (usernameEditor);
    usernameLabel.setText ("Username:", juce::dontSendNotification);
    usernameLabel.attachToComponent (&usernameEditor, true);
    addAndMakeVisible (usernameLabel);

    passwordEditor.setComponentID (passwordId);
    passwordEditor.setJustification (juce::Justification::centredLeft);
    passwordEditor.setPasswordCharacter ((juce::juce_wchar) 0x2022);
    passwordEditor.onReturnKey = [this] { loginIfReady(); };
    passwordEditor.onTextChange = [this] { hideError(); };
    addAndMakeVisible (passwordEditor);
    passwordLabel.setText ("Password:", juce::dontSendNotification);
    passwordLabel.attachToComponent (&passwordEditor, true);
    addAndMakeVisible (passwordLabel);

    rememberToggle.setButtonText ("Remember username and password");
    // Toggles have no onReturnKey as the editors do, so this listener gives them the same Return
    // behaviour.
    rememberToggle.addKeyListener (&returnLogsIn);
    addAndMakeVisible (rememberToggle);

    // The text is set without a change message, so filling in the fields does not run hideError.
    if (const auto remembered = CredentialStore::read (MyZarvoApi::webHost))
    {
        usernameEditor.setText (remembered->first, false);
        passwordEditor.setText (remembered->second, false);
        rememberToggle.setToggleState (true, juce::dontSendNotification);

        // With a stored username, focus starts on the password field instead.
        if (remembered->first.isNotEmpty())
            initialField = &passwordEditor;
    }

    // Created and laid out only under this condition (resized checks it too). Its click writes
    // straight to settings, which attemptLogin reads to choose the server root.
    if (settings.isLocalDevelopmentAvailable())
    {
        localDevelopmentToggle.setButtonText ("Enable local development");
        localDevelopmentToggle.setToggleState (settings.isLocalDevelopment(), juce::dontSendNotification);
        localDevelopmentToggle.onClick = [this] { settings.setLocalDevelopment (localDevelopmentToggle.getToggleState()); };
        localDevelopmentToggle.addKeyListener (&returnLogsIn);
        addAndMakeVisible (localDevelopmentToggle);
    }

    loginButton.setButtonText ("Login");
    loginButton.onClick = [this] { attemptLogin(); };
    addAndMakeVisible (loginButton);

    line = std::make_unique<LineComponent>();
    addAndMakeVisible (*line);

    const auto setUpLink = [this] (juce::HyperlinkButton& link, const juce::String& text, const juce::String& path)
    {
        link.setButtonText (text);
        link.setFont (juce::Font (14.0f, juce::Font::plain), false, juce::Justification::centred);
        // The link's own address would be opened by JUCE through a shell; the launcher opens it.
        link.setURL ({});
        // path is copied into the lambda because the lambda outlives this constructor and its
        // reference argument.
        link.onClick = [path] { openWebsitePage (path); };
        addAndMakeVisible (link);
    };

    setUpLink (resetPasswordLink, "Reset Password", resetPasswordPath);
    setUpLink (createAccountLink, "Create a Zarvo Account", createAccountPath);

    // globalFocusChanged depends on this registration, which the destructor removes.
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

LoginComponent::~LoginComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    // getComponent is null once the window has been deleted, so a window that is already gone is
    // not touched.
    if (auto* window = watchedWindow.getComponent())
        window->removeKeyListener (&typingGoesToField);

    rememberToggle.removeKeyListener (&returnLogsIn);
    localDevelopmentToggle.removeKeyListener (&returnLogsIn);
}

//==============================================================================
// A window that gains the focus gives it to itself, not to a field: typing would go
// nowhere. Whenever the focus rests on the window (or anything around this screen)
// rather than on one of our controls, it goes to the field the user types into first.
void LoginComponent::parentHierarchyChanged()
{
    // The window may take the focus back from the field in the same batch of X events
    // that brings the first keys, before the focus callback below can run: keys that
    // reach the window itself go to the field too.
    if (auto* window = getTopLevelComponent(); window != watchedWindow.getComponent())
    {
        if (auto* previous = watchedWindow.getComponent())
            previous->removeKeyListener (&typingGoesToField);

        // When this component is itself the top level, there is no surrounding window to watch.
        watchedWindow = window != this ? window : nullptr;

        if (auto* current = watchedWindow.getComponent())
            current->addKeyListener (&typingGoesToField);
    }

    // The window may already hold the focus when this component is added, and then no focus change
    // arrives, so the field is focused now.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && focused->isParentOf (this))
        focusInitialField();
}

void LoginComponent::globalFocusChanged (juce::Component* focusedComponent)
{
    // Only focus on an ancestor (the window or a container around this screen) is redirected;
    // focus on one of our own controls or elsewhere is left alone.
    if (focusedComponent != nullptr && focusedComponent->isParentOf (this))
        focusInitialField();
}

void LoginComponent::focusInitialField()
{
    // Focus is not moved while either one is hidden; a later focus change or hierarchy change
    // tries again.
    if (isShowing() && initialField->isShowing())
        initialField->grabKeyboardFocus();
}

bool LoginComponent::TypingGoesToField::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Only keys sent to the window itself, not those a focused control passed on.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // A focused control inside this component is not an ancestor of it, so the keys such a control
    // passes up are not taken.
    if (focused == nullptr || ! focused->isParentOf (&owner) || ! owner.isShowing() || ! owner.initialField->isShowing())
        return false;

    owner.initialField->grabKeyboardFocus();
    // The key that started the redirect is replayed into the field so the first character typed is
    // kept. Its result tells the window whether the key was used.
    return owner.initialField->keyPressed (key);
}

bool LoginComponent::ReturnLogsIn::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Other keys are not consumed and stay with the toggle's own handling.
    if (! key.isKeyCode (juce::KeyPress::returnKey))
        return false;

    // Return is consumed even when loginIfReady does nothing because a field is empty.
    owner.loginIfReady();
    return true;
}

void LoginComponent::resized()
{
    // One non-wrapping column, centred both ways; the minimum sizes keep items from shrinking when
    // space is short.
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::center;
    box.alignItems = juce::FlexBox::AlignItems::center;
    box.justifyContent = juce::FlexBox::JustifyContent::center;

    const auto field = [] (juce::Component& c)
    {
        return juce::FlexItem (c).withWidth (fieldWidth).withMinWidth (fieldWidth)
                                 .withHeight (fieldHeight).withMinHeight (fieldHeight)
                                 .withMargin (fieldMargin);
    };

    const auto link = [] (juce::Component& c)
    {
        return juce::FlexItem (c).withWidth (fieldWidth).withMinWidth (fieldWidth)
                                 .withHeight (linkHeight).withMinHeight (linkHeight)
                                 .withMargin (linkMargin);
    };

    // The logo at the SVG's own size, 400 by 280.
    box.items.add (juce::FlexItem (*logo).withWidth (400).withHeight (280));
    box.items.add (field (usernameEditor));
    box.items.add (field (passwordEditor));
    box.items.add (field (rememberToggle));

    // Must match the constructor's condition, or a toggle that was never set up would take a slot.
    if (settings.isLocalDevelopmentAvailable())
        box.items.add (field (localDevelopmentToggle));

    box.items.add (field (loginButton));
    box.items.add (link (*line));
    box.items.add (link (resetPasswordLink));
    box.items.add (link (createAccountLink));
    // Last in the column with a fixed field height, so showing or clearing an error does not move
    // the other items.
    box.items.add (field (errorLabel));

    box.performLayout (getLocalBounds());
}

void LoginComponent::hideError()
{
    errorLabel.setText ({}, juce::sendNotification);
}

void LoginComponent::loginIfReady()
{
    // Return does nothing while a field is empty; the button's click calls attemptLogin directly,
    // without this check.
    if (usernameEditor.getText().isNotEmpty() && passwordEditor.getText().isNotEmpty())
        attemptLogin();
}

void LoginComponent::attemptLogin()
{
    // The call below blocks; a click that reaches us from inside it, or any click after a
    // success, would log in a second time and hand over a second client.
    if (state != State::ready)
        return;

    // Set before the blocking call, so a click that arrives during it returns at the check above.
    state = State::loggingIn;

    const auto username = usernameEditor.getText();
    const auto password = passwordEditor.getText();
    const auto serverRoot = MyZarvoApi::getServerRoot (settings.isLocalDevelopment());
    // A null logger means the login request is not logged.
    auto* logger = settings.isHttpLogging() ? juce::Logger::getCurrentLogger() : nullptr;

    auto result = MyZarvoApi::login (serverRoot, username, password, logger);

    // On failure the form becomes usable again, keeps its text and shows the error message.
    if (! result.hasValue())
    {
        state = State::ready;
        errorLabel.setText (result.getErrorMessage(), juce::dontSendNotification);
        return;
    }

    // loggedIn is never reset, so this screen hands over at most one client.
    state = State::loggedIn;
    // Credentials are stored or forgotten only after a successful login, never after a failed one.
    rememberOrForget (username, password);

    if (onLoggedIn != nullptr)
        onLoggedIn (std::move (result.getValue()));
}

void LoginComponent::rememberOrForget (const juce::String& username, const juce::String& password)
{
    // The screen goes as soon as the login is handed over, so a failure is told in a box
    // of its own that outlives it. An incomplete login is simply not stored.
    if (rememberToggle.getToggleState())
    {
        if (username.isEmpty() || password.isEmpty())
            return;

        if (const auto stored = CredentialStore::store (MyZarvoApi::webHost, { username, password }); stored.failed())
            Dialogs::showErrorMessage (notRememberedMessage + " " + stored.getErrorMessage() + ".");
    }
    else if (const auto forgotten = CredentialStore::forget (MyZarvoApi::webHost); forgotten.failed())
    {
        Dialogs::showErrorMessage (notForgottenMessage + " " + forgotten.getErrorMessage() + ".");
    }
}

void LoginComponent::openWebsitePage (const juce::String& path)
{
    // A failure is only written as a debug message; the user is not told.
    const auto outcome = Launcher::openWebPage (MyZarvoApi::getWebsiteRoot() + path);

    if (outcome.failed())
    {
        DBG ("LoginComponent: " << outcome.getErrorMessage());
    }
}

} // namespace zarvo
