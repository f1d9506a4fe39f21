/*
 * Turns one search hit into a flat JSON object: position, map and index first, whatever was
 * searched for, then the figures of the monster or exit record the hit leads to, looked up in the
 * index passed in.
 */
#include "data/search_record_json.h"

#include "data/world_index.h"

namespace mapview {

QJsonObject SearchRecordJson(const WorldIndex& index, SearchSubject what, const SearchHit& hit)
{
    const auto [x, y] = HitPosition(index, what, hit);
    QJsonObject result{
        {QStringLiteral("map"), hit.Map},
        {QStringLiteral("index"), hit.index()},
        {QStringLiteral("x"), x},
        {QStringLiteral("y"), y},
    };
    // A subject that is neither of these two leaves the object with just the four fields above.
    // The order of the inserts does not show in the output: QJsonObject keeps its keys sorted.
    if (what == SearchSubject::Monsters) {
        const MonsterEntry& m = HitMonster(index, hit);
        result.insert(QStringLiteral("kind"), m.Kind);
        result.insert(QStringLiteral("hp"), m.HP);
        result.insert(QStringLiteral("attack"), m.Attack);
        result.insert(QStringLiteral("defence"), m.Defence);
        result.insert(QStringLiteral("resist"), m.Resist);
        result.insert(QStringLiteral("attack_range"), m.AttackRange);
        result.insert(QStringLiteral("experience"), m.Experience);
        result.insert(QStringLiteral("guard"), m.Guard);
    } else if (what == SearchSubject::Exits) {
        const ExitEntry& e = HitExit(index, hit);
        result.insert(QStringLiteral("target"), e.TargetMap);
        result.insert(QStringLiteral("arrival_x"), e.ArrivalX);
        result.insert(QStringLiteral("arrival_y"), e.ArrivalY);
        result.insert(QStringLiteral("item"), e.RequiredItem);
        result.insert(QStringLiteral("level_limit"), e.LevelLimit);
    }
    return result;
}

} // namespace mapview
