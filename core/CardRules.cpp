#include "core/CardRules.h"

#include <QtEndian>

namespace cards {

QByteArray Digest::bytes() const
{
    QByteArray out(16, Qt::Uninitialized);
    qToBigEndian(a, out.data());
    qToBigEndian(b, out.data() + 8);
    return out;
}

Digest Digest::fromBytes(const QByteArray &raw)
{
    Digest d;
    if (raw.size() == 16) {
        d.a = qFromBigEndian<quint64>(raw.constData());
        d.b = qFromBigEndian<quint64>(raw.constData() + 8);
    }
    return d;
}

namespace {

// How one side stands to the agreed state.
enum class Stand {
    Same,    // holds what was agreed
    Changed, // changed it since (a card where the agreement was a deletion counts as changed)
    Deleted, // recorded a deletion since
    Older,   // holds less than was agreed, or an older version: it went back
};

// The local side. Its stamps come from another clock than the agreed ones: only what it holds
// decides, not when.
Stand localStand(const Version &l, const Version &a)
{
    if (a.held == Held::Card) {
        if (l.held == Held::Card)
            return l.digest == a.digest ? Stand::Same : Stand::Changed;
        return l.held == Held::Deleted ? Stand::Deleted : Stand::Older;
    }
    // Agreed on the deletion: a card here again is never taken for an older one.
    return l.held == Held::Card ? Stand::Changed : Stand::Same;
}

// The shared side. Every write there stamps the card later than its last stamp, so a version
// not later than the agreed one belongs to an older state of the database (a copy put back).
Stand sharedStand(const Version &s, const Version &a)
{
    if (a.held == Held::Card) {
        if (s.held == Held::Card && s.digest == a.digest)
            return Stand::Same;
        if (s.held == Held::None || s.stamp <= a.stamp)
            return Stand::Older;
        return s.held == Held::Card ? Stand::Changed : Stand::Deleted;
    }
    if (s.held == Held::Deleted)
        return Stand::Same;
    if (s.held == Held::Card && s.stamp > a.stamp)
        return Stand::Changed;
    return Stand::Older;
}

qint64 later(qint64 x, qint64 y)
{
    return qMax(x, y);
}

Decision make(Action action, Reason reason, qint64 stamp, bool logged = false)
{
    Decision d;
    d.action = action;
    d.reason = reason;
    d.stamp = stamp;
    d.lostValuesLogged = logged;
    return d;
}

} // namespace

namespace detail {

bool needsPerson(const Card &c, const Context &ctx)
{
    if (c.local.held != Held::Card || c.shared.held != Held::Card || c.local.digest == c.shared.digest)
        return false;
    if (twoCards(c.local, c.shared))
        return true;
    return c.agreed.held == Held::None && !(ctx.legacy && c.owed) && !oneCard(c.local, c.shared);
}

Decision guardTwoCards(const Card &c, const Decision &d, int samePerson)
{
    if (!twoCards(c.local, c.shared) || c.local.held != Held::Card || c.shared.held != Held::Card ||
        c.local.digest == c.shared.digest)
        return d;
    if (d.action != Action::TakeShared && d.action != Action::GiveLocal)
        return d;
    if (samePerson > 0)
        return make(Action::TakeShared, Reason::SamePerson, c.shared.stamp, true);
    return make(Action::Split, Reason::TwoPeople, c.shared.stamp);
}

Decision decideAgreed(const Card &c)
{
    const Version &l = c.local;
    const Version &s = c.shared;
    const Version &a = c.agreed;
    const Stand ls = localStand(l, a);
    const Stand ss = sharedStand(s, a);
    // The time of a change made here since the agreement: never before the agreement.
    const qint64 localStamp = later(l.stamp, a.stamp + 1);
    // What the shared side is given must be later than what it holds.
    const qint64 giveStamp = later(localStamp, s.stamp + 1);
    const qint64 regiveStamp = later(a.stamp, s.stamp + 1);

    switch (ls) {
    case Stand::Same:
        switch (ss) {
        case Stand::Same:
            return make(Action::Nothing, Reason::Plain, a.stamp);
        case Stand::Changed:
        case Stand::Deleted:
            return make(Action::TakeShared, Reason::Plain, s.stamp);
        case Stand::Older:
            return make(Action::GiveLocal, Reason::WentBack, regiveStamp);
        }
        break;
    case Stand::Changed:
        switch (ss) {
        case Stand::Same:
            return make(Action::GiveLocal, Reason::Plain, giveStamp);
        case Stand::Older:
            return make(Action::GiveLocal, Reason::WentBack, giveStamp);
        case Stand::Deleted:
            return make(Action::GiveLocal, Reason::ChangeOverDeletion, giveStamp);
        case Stand::Changed:
            if (l.held == Held::Card && s.held == Held::Card && l.digest == s.digest)
                return make(Action::Agree, Reason::Plain, s.stamp);
            if (localStamp > s.stamp)
                return make(Action::GiveLocal, Reason::LaterWins, giveStamp, true);
            return make(Action::TakeShared, Reason::LaterWins, s.stamp, true);
        }
        break;
    case Stand::Deleted:
        switch (ss) {
        case Stand::Same:
            return make(Action::GiveLocal, Reason::Plain, giveStamp);
        case Stand::Older:
            return make(Action::GiveLocal, Reason::WentBack, giveStamp);
        case Stand::Changed:
            return make(Action::TakeShared, Reason::ChangeOverDeletion, s.stamp);
        case Stand::Deleted:
            return make(Action::Agree, Reason::Plain, s.stamp);
        }
        break;
    case Stand::Older:
        // This side lost what was agreed (its database went back): the shared side's holds.
        if (ss == Stand::Older && s.held != Held::Card)
            return make(Action::Nothing, Reason::Plain, a.stamp); // neither side has it any more
        return make(Action::TakeShared, ss == Stand::Older ? Reason::WentBack : Reason::Plain, later(s.stamp, a.stamp));
    }
    return make(Action::Nothing, Reason::Plain, a.stamp);
}

Decision decideNeverAgreed(const Card &c, const Context &ctx, int samePerson)
{
    const Version &l = c.local;
    const Version &s = c.shared;
    const qint64 localStamp = l.stamp != kNoStamp ? l.stamp : ctx.now;
    const qint64 giveStamp = later(localStamp, s.stamp + 1);
    const bool same = oneCard(l, s);

    if (l.held == Held::Card && s.held == Held::Card) {
        if (l.digest == s.digest)
            return make(Action::Agree, Reason::Plain, s.stamp);
        if (ctx.legacy && c.owed)
            return make(Action::GiveLocal, Reason::Plain, giveStamp); // changed here, not pushed yet
        if (same) // one card, changed on both sides since they parted
            return localStamp > s.stamp ? make(Action::GiveLocal, Reason::LaterWins, giveStamp, true)
                                        : make(Action::TakeShared, Reason::LaterWins, s.stamp, true);
        if (samePerson > 0)
            return make(Action::TakeShared, Reason::SamePerson, s.stamp, true);
        return make(Action::Split, Reason::TwoPeople, s.stamp);
    }
    if (l.held == Held::Card) {
        if (s.held == Held::Deleted) {
            if (ctx.legacy)
                return c.owed ? make(Action::GiveLocal, Reason::ChangeOverDeletion, giveStamp)
                              : make(Action::TakeShared, Reason::Plain, s.stamp);
            // This very card, deleted there: the later of the deletion and the change here wins.
            if (same)
                return localStamp > s.stamp ? make(Action::GiveLocal, Reason::ChangeOverDeletion, giveStamp)
                                            : make(Action::TakeShared, Reason::Plain, s.stamp);
            return make(Action::Split, Reason::CodeHasHistory, s.stamp);
        }
        // The shared database lacks it and records nothing of it.
        if (ctx.legacy && !c.owed && c.sharedJournaled)
            return make(Action::TakeShared, Reason::Plain, ctx.now); // deleted there since the last pull
        return make(Action::GiveLocal, Reason::Plain, giveStamp);
    }
    if (s.held == Held::Card) {
        if (ctx.legacy && c.owed)
            return make(Action::GiveLocal, Reason::Plain, giveStamp); // a deletion made here is owed
        // This very card, deleted here: the later of the deletion and the change there wins.
        if (l.held == Held::Deleted && same)
            return s.stamp > localStamp ? make(Action::TakeShared, Reason::ChangeOverDeletion, s.stamp)
                                        : make(Action::GiveLocal, Reason::Plain, giveStamp);
        return make(Action::TakeShared, !ctx.legacy && l.held == Held::Deleted ? Reason::OrphansMoved : Reason::Plain, s.stamp);
    }
    if (s.held == Held::Deleted)
        return make(Action::Agree, Reason::Plain, s.stamp);
    // A deletion made here that the shared database never recorded: recorded there, so that a
    // desk that still holds that card learns of it.
    if (l.held == Held::Deleted && ((ctx.legacy && c.owed) || !l.id.isEmpty()))
        return make(Action::GiveLocal, Reason::Plain, giveStamp);
    return make(Action::Nothing, Reason::Plain, kNoStamp);
}

} // namespace detail

Decision decide(const Card &c, const Context &ctx, bool samePerson)
{
    return decide(c, ctx, [samePerson] { return samePerson; });
}

} // namespace cards
