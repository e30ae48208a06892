/*
 * Keeps the single link through which enemy code reaches the stage, and fills a fact record from a
 * character's height, level words and bonuses.
 */
#include "chara/enemy_links.h"

#include "chara/ccharacter.h"

namespace {
CLink<CEnemyStageLinks> s_enemyStageLink("EnemyStage");
}  // namespace

CLink<CEnemyStageLinks>& EnemyStageLink() { return s_enemyStageLink; }
void SetEnemyStageLinks(CEnemyStageLinks* pLinks) { s_enemyStageLink.Set(pLinks); }

void GetEnemyCharaFacts(CCharacter* pChara, EnemyCharaFacts* pOut)
{
    if (pOut == nullptr) {
        return;
    }
    *pOut = EnemyCharaFacts();
    // With a null character the record keeps the defaults just assigned, not the caller's old
    // values.
    if (pChara != nullptr) {
        pOut->fGaugeHeight = pChara->GetHeight();
        const CharaStats& st = pChara->Stats();
        pOut->fExperience = static_cast<f32>(st.anLevelWords[0]);
        pOut->nMoneyMin = st.anLevelWords[1];
        pOut->nMoneyMax = st.anLevelWords[2];
        // The experience multiplier: the character's bonuses of kind 1.
        f32 fRate = 1.0f;
        pChara->GetBuffRate(CHARA_BUFF_ENEMY, &fRate);
        // The floor keeps the multiplier positive: -0.5 becomes 0.1, 1.5 stays.
        pOut->fExperienceRate = fRate < 0.1f ? 0.1f : fRate;
    }
}
