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
    if (pChara != nullptr) {
        pOut->fGaugeHeight = pChara->GetHeight();
    }
}
