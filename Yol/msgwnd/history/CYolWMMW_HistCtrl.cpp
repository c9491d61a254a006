/*
 * Shows one chat's log as rich text: each message becomes a paragraph that opens with a
 * delivery-icon picture, then name and time header runs, then its text cut into plain runs, link
 * runs and smiley pictures. Two lists follow the pictures it owns: m_icons, one per message or
 * event paragraph, holding its paragraph index and where its text starts, and m_smileys, oldest
 * first, holding each smiley's paragraph and surrounding kind. These let it turn the oldest
 * smileys back into text past the settings' limit, put all smileys back after the set reloads,
 * change icons by message id and repaint animated frames. Settings, fonts and colours come through
 * the observer; all pictures are deleted on Clear and on destruction.
 */
#include "CYolWMMW_HistCtrl.h"

#include "CYolWMSmile_Set.h"
#include "TYolWMMWSettings.h"
#include "UiHelpers.h"

#include <algorithm>
#include <memory>

namespace MW {

namespace {

constexpr int kGrowStep = 10;
// Room a paragraph gets beyond its three texts: icon, spaces, header end.
constexpr int kParagraphSlack = 10;
constexpr char16_t kHeaderEnd[] = u": ";

// The run kinds of a message's header and text, by direction.
struct TMessageKinds {
    int name;
    int time;
    int text;
};

constexpr TMessageKinds kIncomingKinds{CYolWMMW_HistCtrl::EInName, CYolWMMW_HistCtrl::EInTime,
                                       CYolWMMW_HistCtrl::EInText};
constexpr TMessageKinds kOutgoingKinds{CYolWMMW_HistCtrl::EOutName, CYolWMMW_HistCtrl::EOutTime,
                                       CYolWMMW_HistCtrl::EOutText};

void AppendString(RTE::CYolWMRTE_Para& para, const CYolString& text, int kind)
{
    para.AppendText(text.c_str(), text.Length(), kind);
}

// Takes a string the control made with new[].
CYolString Adopt(char16_t* text)
{
    // A null string gives an empty one; otherwise the buffer is freed once copied.
    std::unique_ptr<char16_t[]> owned(text);
    return owned ? CYolString(owned.get()) : CYolString();
}

} // namespace

CYolWMMW_HistCtrl::CYolWMMW_HistCtrl(MHistCtrlObserver* observer, RTE::MTextMeasurer* measurer)
    : RTE::CYolWMRTE_Ctrl(this, measurer), m_observer(observer)
{
    m_icons.SetGrowStep(kGrowStep);
    m_smileys.SetGrowStep(kGrowStep);
}

CYolWMMW_HistCtrl::~CYolWMMW_HistCtrl()
{
    DeletePictures();
}

CYolWMMW_HistCtrl* CYolWMMW_HistCtrl::Create(HWND parent, const RECT& rect, MHistCtrlObserver* observer,
                                             RTE::MTextMeasurer* measurer)
{
    // Owned by the unique_ptr until the window exists, so a failed Create deletes the control; on
    // success the caller owns it.
    auto view = std::make_unique<CYolWMMW_HistCtrl>(observer, measurer);
    if (!view->RTE::CYolWMRTE_Ctrl::Create(nullptr, parent, WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect))
        return nullptr;
    return view.release();
}

TYolWMMWSettings* CYolWMMW_HistCtrl::Settings() const
{
    return m_observer != nullptr ? m_observer->GetSettings() : nullptr;
}

void CYolWMMW_HistCtrl::AddMessage(const TYolWMMWMsg& msg)
{
    FormatMessage(msg, false);
    const int reverted = TrimSmileys();
    // TrimSmileys gives the oldest paragraph it changed, so everything from there to the end is
    // laid out again; with 12 paragraphs and a reverted smiley in paragraph 9 that is 3, otherwise
    // just the new one.
    ShowEnd(reverted >= 0 ? ParaCount() - reverted : 1);
}

void CYolWMMW_HistCtrl::AddMessages(const CYolArray<TYolWMMWMsg>& msgs, bool noParse)
{
    const int before = ParaCount();
    for (const TYolWMMWMsg& msg : msgs)
        FormatMessage(msg, noParse);
    const int added = ParaCount() - before;
    const int reverted = noParse ? -1 : TrimSmileys();
    // The larger of the new paragraphs and the tail reaching back to the oldest reverted smiley;
    // with noParse no smileys are added, so none are trimmed.
    ShowEnd(std::max(added, reverted >= 0 ? ParaCount() - reverted : 0));
}

// Laid out and scrolled at once, so that what reads the view finds the new
// lines; painted at most once a frame, so that a burst does not paint after
// each of its lines.
void CYolWMMW_HistCtrl::ShowEnd(int laidOut)
{
    BeginPacedChange();
    if (laidOut > 0)
        OnParagraphsAdded(laidOut);
    MoveCaret(RTE::CYolWMRTE_TextView::EMoveTextEnd, false);
    Redraw(EPaintFull);
    EndPacedChange();
}

void CYolWMMW_HistCtrl::FormatMessage(const TYolWMMWMsg& msg, bool noParse)
{
    if (msg.direction == TYolWMMWMsg::ESeparator) {
        // A view shows one separator: the one between the history loaded
        // when its tab opened and what came after.
        if (m_separator != nullptr)
            return;
        m_separator = new CHistSep();
        RTE::CYolWMRTE_Para para(1);
        para.AppendPicture(m_separator);
        AddParagraph(para.Text(), para.Formats());
        return;
    }
    // Directions past EOther produce nothing.
    if (msg.direction > TYolWMMWMsg::EOther)
        return;
    RTE::CYolWMRTE_Para para(msg.name.Length() + msg.time.Length() + msg.text.Length() + kParagraphSlack);
    // ParaCount() now is the index AddParagraph will give this paragraph.
    m_icons.Add(new CMsgIcon(msg.iconId, msg.messageId, ParaCount()));
    para.AppendPicture(m_icons[m_icons.Count() - 1]);
    if (msg.direction == TYolWMMWMsg::EOther) {
        para.AppendChar(u' ', EEventFirst);
        AppendString(para, msg.name, EEventFirst);
        para.AppendChar(u' ', EEventSecond);
        AppendString(para, msg.time, EEventSecond);
    } else {
        const TMessageKinds& kinds = msg.direction == TYolWMMWMsg::EIncoming ? kIncomingKinds : kOutgoingKinds;
        const TYolWMMWSettings* settings = Settings();
        // The header's closing line break or ": " takes the kind of its last run, which is name,
        // time, or the text kind when neither is shown; names show by default when there are no
        // settings, time only when settings ask.
        int last = kinds.text;
        if (settings == nullptr || settings->showNames) {
            para.AppendChar(u' ', kinds.name);
            AppendString(para, msg.name, kinds.name);
            last = kinds.name;
        }
        if (settings != nullptr && settings->showTime) {
            para.AppendChar(u' ', kinds.time);
            AppendString(para, msg.time, kinds.time);
            last = kinds.time;
        }
        if (settings != nullptr && settings->msgFromNewl)
            para.AppendChar(RTE::kLineSeparator, last);
        else
            para.AppendText(kHeaderEnd, 2, last);
        CMsgIcon& icon = *m_icons[m_icons.Count() - 1];
        // The text's offset in the paragraph; AttachSmiles splits there, and a textKind of -1
        // makes it skip unparsed messages.
        icon.textStart = para.Length();
        icon.textKind = noParse ? -1 : kinds.text;
        AppendText(para, ParaCount(), msg.text, kinds.text, noParse);
    }
    AddParagraph(para.Text(), para.Formats());
}

void CYolWMMW_HistCtrl::AppendText(RTE::CYolWMRTE_Para& para, int paragraph, const CYolString& text, int kind,
                                   bool noParse)
{
    CYolArray<TParseItem> runs;
    if (!noParse) {
        const TYolWMMWSettings* settings = Settings();
        // Without settings the count passed to ParseText is 0.
        ParseText(text, settings != nullptr ? settings->smiliesNum : 0, runs);
    }
    const char16_t* chars = text.c_str();
    int at = 0;
    // Runs are taken in order of their start; the text before each run, and after the last, keeps
    // the message's kind.
    for (const TParseItem& run : runs) {
        para.AppendText(chars + at, run.start - at, kind);
        if (run.kind == TParseItem::ELinkRun) {
            para.AppendText(chars + run.start, run.length, ELink);
        } else {
            // The picture keeps the code it replaced, so it can be turned back into that text
            // later.
            auto* picture = new CSmilePicture(run.smile, run.code, CYolString(chars + run.start, run.length), this);
            m_smileys.Add(TSmileInText{picture, paragraph, kind});
            para.AppendPicture(picture);
        }
        at = run.start + run.length;
    }
    para.AppendText(chars + at, text.Length() - at, kind);
}

int CYolWMMW_HistCtrl::TrimSmileys()
{
    const TYolWMMWSettings* settings = Settings();
    // A negative limit counts as 0. Example: limit 20 and 23 smileys revert the three oldest.
    const int limit = std::max(settings != nullptr ? settings->smiliesNum : 0, 0);
    const int excess = m_smileys.Count() - limit;
    if (excess <= 0)
        return -1;
    const int oldest = m_smileys[0].paragraph;
    // All are reverted before any is removed, because RevertSmiley reads the entries in place.
    for (int i = 0; i < excess; ++i)
        RevertSmiley(m_smileys[i]);
    for (int i = 0; i < excess; ++i)
        m_smileys.RemoveAt(0);
    return oldest;
}

// The picture gives way to the code it stood for, in the kind of the text
// around it, and is deleted once no paragraph shows it.
void CYolWMMW_HistCtrl::RevertSmiley(const TSmileInText& entry)
{
    // Copied before the picture, which holds that text, is deleted.
    const CYolString code(entry.picture->GetText());
    ReplacePicture(entry.paragraph, entry.picture, code.c_str(), code.Length(), entry.kind);
    delete entry.picture;
}

void CYolWMMW_HistCtrl::ReloadSmiles()
{
    const bool reverted = m_smileys.Count() > 0;
    for (const TSmileInText& entry : m_smileys)
        RevertSmiley(entry);
    m_smileys.Clear();
    // With a set loaded the codes become pictures again and the limit is reapplied; with none the
    // codes stay as text and are repainted if any were pictures.
    if (AttachSmiles()) {
        TrimSmileys();
        Relayout();
    } else if (reverted) {
        Redraw(EPaintFull);
    }
}

// Each message's text is found again as it was appended: from its start
// to the end of its paragraph, the codes in it all text again.
bool CYolWMMW_HistCtrl::AttachSmiles()
{
    const Smile::CYolWMSmile_Set* set = Smile::CYolWMSmile_Set::Current();
    if (set == nullptr || !set->IsLoaded())
        return false;
    bool attached = false;
    for (const CMsgIcon* icon : m_icons) {
        if (icon->textKind < 0)
            continue;
        const RTE::CYolWMRTE_Para& shown = *Document()[icon->paragraph];
        // The paragraph is rebuilt: icon and header runs are copied up to textStart, then the text
        // from there to the end is parsed again.
        RTE::CYolWMRTE_Para para(shown.Length() + kParagraphSlack);
        for (const RTE::TFormat& run : shown.Formats()) {
            if (run.start >= icon->textStart)
                break;
            if (run.IsPicture())
                para.AppendPicture(run.picture);
            else
                para.AppendText(shown.Text() + run.start, std::min(run.End(), icon->textStart) - run.start, run.kind);
        }
        const int before = m_smileys.Count();
        AppendText(para, icon->paragraph, CYolString(shown.Text() + icon->textStart, shown.Length() - icon->textStart),
                   icon->textKind, false);
        // Paragraphs with no smiley code in them are left untouched.
        if (m_smileys.Count() == before)
            continue;
        ReplaceParagraph(icon->paragraph, para.Text(), para.Formats());
        attached = true;
    }
    return attached;
}

void CYolWMMW_HistCtrl::UpdateMsgIcon(unsigned int msgId, unsigned int iconId)
{
    // Newest first; only the newest paragraph with that message id changes.
    for (int i = m_icons.Count() - 1; i >= 0; --i) {
        if (m_icons[i]->msgId == msgId) {
            m_icons[i]->iconId = iconId;
            Redraw(EPaintFull);
            return;
        }
    }
}

bool CYolWMMW_HistCtrl::MarkUnsent(unsigned int msgId, unsigned int iconId, const CYolString& text)
{
    bool found = false;
    for (int i = m_icons.Count() - 1; i >= 0; --i) {
        if (m_icons[i]->msgId != msgId)
            continue;
        m_icons[i]->iconId = iconId;
        // Every paragraph with the id gets the icon, but only the newest keeps the text to offer
        // again; older ones lose theirs.
        m_icons[i]->unsent = found ? CYolString() : text;
        found = true;
    }
    if (found)
        Redraw(EPaintFull);
    return found;
}

const CYolWMMW_HistCtrl::CMsgIcon* CYolWMMW_HistCtrl::UnsentAt(POINT point) const
{
    const RTE::CYolWMRTE_TextView* view = ActiveView();
    if (view == nullptr || IsEmpty())
        return nullptr;
    // The icon of the paragraph under the point, if it has text to offer again; null without a
    // view or on an empty log.
    const int paragraph = view->HitTest(point).para;
    for (const CMsgIcon* icon : m_icons)
        if (icon->paragraph == paragraph && !icon->unsent.IsEmpty())
            return icon;
    return nullptr;
}

void CYolWMMW_HistCtrl::DeletePictures()
{
    for (CMsgIcon* icon : m_icons)
        delete icon;
    m_icons.Clear();
    for (const TSmileInText& entry : m_smileys)
        delete entry.picture;
    m_smileys.Clear();
    delete m_separator;
    m_separator = nullptr;
}

void CYolWMMW_HistCtrl::Clear()
{
    RTE::CYolWMRTE_Ctrl::Clear();
    DeletePictures();
}

bool CYolWMMW_HistCtrl::HasSelection() const
{
    const RTE::CYolWMRTE_TextView* view = ActiveView();
    return view != nullptr && view->HasSelection();
}

void CYolWMMW_HistCtrl::CopySelection()
{
    const CYolString text = Adopt(GetSelectedText(false));
    if (text.Length() > 0)
        SetClipboardText(text.c_str(), text.Length());
}

void CYolWMMW_HistCtrl::QuoteSelection()
{
    const CYolString text = Adopt(GetSelectedText(true));
    if (text.Length() > 0 && m_observer != nullptr)
        m_observer->InsertText(text);
}

// The last message, not the last paragraph: a chat that opened with its
// stored history ends with the separator below it until a new line comes,
// and the separator, like any paragraph without text, has nothing to quote.
void CYolWMMW_HistCtrl::QuoteLast()
{
    for (int i = ParaCount() - 1; i >= 0; --i) {
        // Paragraphs without text, such as the separator, are passed over; an empty log quotes
        // nothing.
        if (Adopt(Document()[i]->GetText(0, -1)).IsEmpty())
            continue;
        const CYolString text = Adopt(GetParaText(i, true));
        if (m_observer != nullptr)
            m_observer->InsertText(text);
        return;
    }
}

void CYolWMMW_HistCtrl::EditCommand(int command)
{
    switch (command) {
    case ECopy:
        CopySelection();
        break;
    case EQuote:
        QuoteSelection();
        break;
    case EQuoteLast:
        QuoteLast();
        break;
    case EClear:
        Clear();
        break;
    default:
        break;
    }
}

void CYolWMMW_HistCtrl::GetPartFont(RTE::TPartFont& part, int kind)
{
    if (m_observer != nullptr)
        m_observer->GetPartFont(part, kind);
}

void CYolWMMW_HistCtrl::GetColors(COLORREF& selectedText, COLORREF& selectionBackground)
{
    if (m_observer != nullptr)
        m_observer->GetColors(selectedText, selectionBackground);
}

int CYolWMMW_HistCtrl::GetTextHeight()
{
    const TYolWMMWSettings* settings = Settings();
    // Without settings the height is 0.
    return settings != nullptr ? settings->textLogFont.lfHeight : 0;
}

bool CYolWMMW_HistCtrl::IsCaretMoveEnabled(bool vertical)
{
    const TYolWMMWSettings* settings = Settings();
    // Without settings the caret moves both ways.
    if (settings == nullptr)
        return true;
    return vertical ? settings->caretUpDown : settings->caretLeftRight;
}

void CYolWMMW_HistCtrl::OnFrameChanged(Smile::CYolWMSmile_Anim* picture)
{
    // Found by the address of the picture's animation; a frame from any other picture is ignored.
    for (const TSmileInText& entry : m_smileys) {
        if (&entry.picture->anim == picture) {
            RTE::CYolWMRTE_Ctrl::OnFrameChanged(entry.paragraph, entry.picture);
            return;
        }
    }
}

} // namespace MW
