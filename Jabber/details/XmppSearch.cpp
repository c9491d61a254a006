// The user search: the directory form and its results.

#include "XmppSearch.h"

#include "JabberNamespaces.h"
#include "JabberPlugin.h"
#include "JabberStrings.h"
#include "PluginFoundContact.h"
#include "XmppStanzas.h"

#include <string_view>

namespace {

// The codes Fill turns into UserInfo members; the table's other codes (1, 6, 7, 9, 10, 11) have no
// member here and their values are dropped.
enum FieldCode : int { CodeJid = 0, CodeEmail = 2, CodeNick = 3, CodeFirst = 4, CodeLast = 5 };

struct SearchField {
    const char16_t* name;
    int code;
};
// Looked up ignoring case, in order: the first match wins.
constexpr SearchField kSearchFields[] = {
    {u"jid", 0},     {u"fn", 1},     {u"email", 2},  {u"nickname", 3}, {u"nick", 3},
    {u"name", 4},    {u"first", 4},  {u"given", 4},  {u"last", 5},     {u"family", 5},
    {u"gender", 6},  {u"bday", 7},   {u"ctry", 9},   {u"locality", 10}, {u"language", 11},
};

void Fill(Protocols::UserInfo& user, int code, const CYolString& value) {
    switch (code) {
    case CodeJid: user.login = value; break;
    case CodeEmail: user.email = value; break;
    case CodeNick: user.nick = value; break;
    case CodeFirst: user.firstName = value; break;
    case CodeLast: user.lastName = value; break;
    default: break;
    }
}

bool NameIs(const XmlNode& node, std::string_view name) {
    const std::string& own = node.Name();
    // Matches ignoring case but only at equal length, so "ITEM" matches "item" and "items" does
    // not; a prefixed name is compared whole.
    return own.size() == name.size() && CYolString::Comparei(own.c_str(), name.data(), static_cast<int>(name.size())) == 0;
}

// x:data: each "item" holds "field"s with a "var" and a "value".
void ReadFormItems(const XmlNode& x, std::vector<Protocols::UserInfo>& out) {
    for (int i = 0; i < x.ChildCount(); ++i) {
        const XmlNode& item = x.ChildAt(i);
        if (!NameIs(item, "item"))
            continue;
        Protocols::UserInfo user;
        for (int f = 0; f < item.ChildCount(); ++f) {
            const XmlNode& field = item.ChildAt(f);
            const CYolString* var = field.GetAttr("var");
            const XmlNode* value = field.GetChild("value");
            // A child is read only when it is named field and has both a var attribute and a value
            // child; its var is mapped through SearchFieldCode.
            if (NameIs(field, "field") && var != nullptr && value != nullptr)
                Fill(user, SearchFieldCode(*var), value->Text());
        }
        // The login is the JID field, so an item whose fields never named one is left out.
        if (!user.login.IsEmpty())
            out.push_back(user);
    }
}

// The plain form: "item" with a "jid" attribute and the fields as children.
void ReadPlainItems(const XmlNode& query, std::vector<Protocols::UserInfo>& out) {
    for (int i = 0; i < query.ChildCount(); ++i) {
        const XmlNode& item = query.ChildAt(i);
        const CYolString* jid = item.GetAttr("jid");
        // Here the element name is compared exactly, unlike the form path.
        if (item.Name() != "item" || jid == nullptr || jid->IsEmpty())
            continue;
        Protocols::UserInfo user;
        user.login = *jid;
        for (int f = 0; f < item.ChildCount(); ++f) {
            const XmlNode& field = item.ChildAt(f);
            const int code = SearchFieldCode(CYolString::FromUtf8(field.Name()));
            // A jid child is skipped so it cannot replace the login taken from the attribute.
            if (code != CodeJid)
                Fill(user, code, field.Text());
        }
        out.push_back(user);
    }
}

// Error conditions that mean the directory is not there to ask: no such
// service at the server, or none reachable.
constexpr const char* kNoDirectoryConditions[] = {
    "service-unavailable", "remote-server-not-found", "remote-server-timeout", "recipient-unavailable",
    "item-not-found",      "feature-not-implemented", "gone",
};

// Why a search the directory did not answer with a result failed.
int FailureText(const XmlNode& iq) {
    const XmlNode* error = iq.GetChild("error");
    // Any one of these conditions means no directory; any other error, or a non-result reply
    // without a listed condition, reads as a refused search.
    for (const char* condition : kNoDirectoryConditions)
        if (XmlNode::GetChild(error, condition) != nullptr)
            return JabberStrNoDirectory;
    return JabberStrSearchRefused;
}

void AddField(XmlNode& x, const char* var, const CYolString& value) {
    // Empty criteria are left out, so the directory gets only the fields the user filled in.
    if (value.IsEmpty())
        return;
    XmlNode& field = x.AddChild("field");
    field.SetAttrNarrow("var", var);
    field.AddWideTextChild("value", value);
}

}  // namespace

// Case-insensitive, length-checked and first match wins, so "nick" and "Nickname" both give 3; an
// unknown name gives -1, which Fill ignores.
int SearchFieldCode(const CYolString& name) {
    for (const SearchField& field : kSearchFields) {
        const CYolString known(field.name);
        if (name.Length() == known.Length() && CYolString::Comparei(name.c_str(), known.c_str(), known.Length()) == 0)
            return field.code;
    }
    return -1;
}

std::vector<Protocols::UserInfo> ReadSearchResults(const XmlNode& iq) {
    std::vector<Protocols::UserInfo> out;
    const XmlNode* query = iq.GetChild("query");
    if (query == nullptr)
        return out;
    // An x:data form inside the query wins; the plain items are read only when there is none.
    if (const XmlNode* x = query->FindChildInNs("x", "jabber:x:data"))
        ReadFormItems(*x, out);
    else
        ReadPlainItems(*query, out);
    return out;
}

XmppSearch::XmppSearch(XmppStanzaSink& sink, XmppListModel& list, XmppDetailsEvents& events, XmppVCard& vcard,
                       DirectoryJid directory)
    : sink(sink), list(list), events(events), vcard(vcard), directory(std::move(directory)) {}

void XmppSearch::Start(int page) {
    // A JID search sends no form: the vCard reply brings its one result, and a JID that IsUserJid
    // rejects fails at once.
    if (page == SearchByJid) {
        if (IsUserJid(params.jid))
            vcard.Request(params.jid, XmppVCard::kSearchTarget);
        else
            events.SearchFailed(JabberPlugin::UiString(JabberStrNotAUserJid));
        return;
    }
    // The form goes to whatever JID the directory callback gives at this moment.
    XmlNode iq = MakeIq("set", -1, directory());
    iq.SetAttrNarrow("xml:lang", "en");
    XmlNode& x = iq.AddQuery("jabber:iq:search").AddChild("x");
    x.SetAttrNarrow("xmlns", "jabber:x:data");
    x.SetAttrNarrow("type", "submit");
    if (page == SearchByEmail) {
        AddField(x, "email", params.email);
    } else if (page == SearchGlobal) {
        AddField(x, "nick", params.nickname);
        AddField(x, "first", params.firstName);
        AddField(x, "last", params.lastName);
        AddField(x, "ctry", params.country);
    }
    // kSearchKey makes this request replace any search still waiting; the reply handler captures
    // this, so the XmppSearch has to live until the reply or its replacement.
    sink.SendIq(iq, [this](const XmlNode& reply) { OnReply(reply); }, kSearchKey);
}

void XmppSearch::OnReply(const XmlNode& iq) {
    // An error or an odd answer ends the search too, and says why: an empty
    // list would read as nobody found.
    if (!StanzaHead(iq).TypeIs(u"result")) {
        events.SearchFailed(JabberPlugin::UiString(FailureText(iq)));
        return;
    }
    for (Protocols::UserInfo& user : ReadSearchResults(iq)) {
        // A contact already in the roster keeps its name.
        PluginFoundContact found(list, user.login);
        // A zero id means no contact could be had for the login, and that user is skipped without
        // being reported.
        user.contactId = found.Id();
        if (user.contactId == 0)
            continue;
        found.Name(user.nick);
        events.SearchResult(&user);
    }
    // The null result is the end marker, sent even when the reply listed nobody.
    events.SearchResult(nullptr);
}
