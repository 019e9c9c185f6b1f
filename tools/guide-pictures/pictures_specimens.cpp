// The demo museum's study cards: for every specimen of its data a question,
// its answer and a card to learn more, shown by the look-and-study page
// (question and answer fill an 800 x 500 holder; the last shows at half its
// size in the study detail). Written into tools/museum-server/data/media.

#include "GuidePictures.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

using guidepictures::Face;
using guidepictures::font;

// What the emblem of a card shows.
enum class Emblem {
    Footprint,
    Feather,
    Paw,
    Penguin,
    Fluke,
    Scales,
    Meteorite,
    Egg,
    HandAxe,
    Shell,
    Butterfly,
    Trilobite
};

// One specimen's three cards. `id` becomes the stem of the picture names. The three texts are
// UTF-8 with explicit line breaks. `accent` colours the heading band, the pale disc and the emblem
// of every card of the specimen.
struct SpecimenCards {
    int id;
    const char* name;
    Emblem emblem;
    QColor accent;
    const char* question;
    const char* answer; // null: the answer is an animated picture made elsewhere
    const char* detail;
};

// The ids run from 1 to 31 in order. Every entry gives a question card and a detail card, and an
// answer card unless `answer` is null. Here that is only id 20. The explicit line breaks choose
// where lines end. The text box also word-wraps, so a line too long for its box is still broken
// there.
const SpecimenCards kSpecimens[] = {
    {1, "霸王龙", Emblem::Footprint, QColor(170, 70, 50), "霸王龙的牙齿\n有多大？",
     "最大的一颗连牙根\n长约30厘米，\n像一根大香蕉。",
     "霸王龙生活在约6600万年前的\n白垩纪晚期，\n是最后的大型肉食性恐龙之一。\n\n"
     "它的咬合力在陆地动物中\n数一数二，能咬碎骨头。\n\n"
     "它的前肢很短，\n每只只有两根手指。"},
    {2, "马门溪龙", Emblem::Footprint, QColor(110, 130, 60), "马门溪龙的脖子\n有多长？", "约14米，\n几乎是身长的一半！",
     "马门溪龙生活在侏罗纪晚期，\n化石最早发现于四川宜宾的\n马鸣溪，因此得名。\n\n"
     "它的颈椎多达19节，\n是脖子最长的恐龙之一。\n\n"
     "它伸长脖子吃高处的树叶，\n是植食性恐龙。"},
    {3, "始祖鸟", Emblem::Feather, QColor(90, 110, 150), "始祖鸟是鸟，\n还是恐龙？",
     "两者的特征它都有：\n长着羽毛，\n也长着牙齿和长尾巴。",
     "始祖鸟生活在约1.5亿年前的\n侏罗纪晚期，\n化石发现于德国的石灰岩中。\n\n"
     "它的翅膀上还长着爪子，\n嘴里有细小的牙齿。\n\n"
     "它是研究鸟类起源的\n重要化石。"},
    {4, "猛犸象", Emblem::Paw, QColor(130, 90, 60), "猛犸象怎样\n在冰天雪地里保暖？",
     "长长的毛、\n厚厚的脂肪\n和小小的耳朵。",
     "猛犸象生活在更新世\n寒冷的草原上，\n是亚洲象的近亲。\n\n"
     "它的门齿向上弯曲，\n能长到4米多长。\n\n"
     "最后一批猛犸象\n约4000年前消失在\n北冰洋的弗兰格尔岛上。"},
    {5, "大熊猫", Emblem::Paw, QColor(60, 60, 60), "大熊猫每天\n要吃多少竹子？", "十几千克，\n一天有一半时间\n都在吃。",
     "大熊猫属于熊科，\n却几乎只吃竹子。\n\n"
     "它的腕骨长出一块“伪拇指”，\n方便握住竹竿。\n\n"
     "大熊猫生活在四川、陕西\n和甘肃的山林里，\n是中国特有的动物。"},
    {6, "华南虎", Emblem::Paw, QColor(200, 110, 30), "华南虎生活在\n哪里？",
     "中国南方的山林，\n它是中国特有的\n虎亚种。",
     "华南虎比东北虎小一些，\n身上的条纹宽而稀疏。\n\n"
     "它独自捕猎，\n主要吃野猪和鹿。\n\n"
     "野外已多年没有\n华南虎的确切记录，\n今天它们生活在动物园里。"},
    {7, "朱鹮", Emblem::Feather, QColor(210, 100, 110), "朱鹮为什么被称为\n“东方宝石”？",
     "它的羽毛洁白带粉，\n又极其珍稀。",
     "1981年，科学家在陕西洋县\n找到了最后7只野生朱鹮。\n\n"
     "经过几十年的保护，\n如今朱鹮已有数千只。\n\n"
     "朱鹮用长而弯的嘴\n在水田里捉小鱼、\n泥鳅和螺。"},
    {8, "扬子鳄", Emblem::Scales, QColor(90, 110, 70), "冬天，扬子鳄\n去哪儿了？", "躲进洞里冬眠，\n一睡就是好几个月。",
     "扬子鳄是中国特有的鳄鱼，\n生活在长江下游的\n湖泊和沼泽里。\n\n"
     "它身长不到2米，\n是最小的鳄类之一。\n\n"
     "它在地下挖出复杂的洞穴，\n里面有通道，也有水池。"},
    {9, "剑齿虎", Emblem::Paw, QColor(150, 100, 50), "剑齿虎的长牙\n有什么用？", "咬住猎物的喉咙，\n一击制服。",
     "剑齿虎的上犬齿\n长达20厘米以上，\n嘴能张开约120度。\n\n"
     "它不是老虎的祖先，\n而是猫科中\n已经灭绝的一支。\n\n"
     "剑齿虎在约1万年前\n冰期结束时灭绝。"},
    {10, "帝企鹅", Emblem::Penguin, QColor(50, 90, 140), "帝企鹅爸爸\n怎样孵蛋？",
     "把蛋放在脚背上，\n用肚皮盖住，\n两个月不吃东西。",
     "帝企鹅是最大的企鹅，\n身高可达1.2米。\n\n"
     "它们在南极的冬天繁殖，\n挤成一团抵挡\n零下40度的寒风。\n\n"
     "帝企鹅能潜到\n500多米深的海里捕鱼。"},
    {11, "蓝鲸", Emblem::Fluke, QColor(40, 90, 160), "蓝鲸有多大？", "最长约30米，\n是地球上\n最大的动物。",
     "一头蓝鲸的心脏\n就有一辆小汽车那么大。\n\n"
     "它却主要吃小小的磷虾，\n一天能吃好几吨。\n\n"
     "蓝鲸低沉的叫声\n在海里能传到\n几百公里之外。"},
    {12, "藏羚羊", Emblem::Paw, QColor(180, 130, 70), "藏羚羊为什么\n不怕高原的寒冷？",
     "它的绒毛\n又细又密，\n非常保暖。",
     "藏羚羊生活在青藏高原\n海拔4000米以上的地方。\n\n"
     "每年夏天，雌藏羚羊\n成群迁徙到可可西里等地\n生下小羊。\n\n"
     "它们跑得很快，\n时速可达80公里。"},
    {13, "恐鸟", Emblem::Feather, QColor(120, 90, 70), "恐鸟会飞吗？", "不会，\n它连翅膀的骨头\n都没有了。",
     "恐鸟生活在新西兰，\n最大的恐鸟伸长脖子\n有3米多高。\n\n"
     "岛上没有大型哺乳动物，\n恐鸟就是森林里\n最大的食草动物。\n\n"
     "人类到达新西兰后\n不到两百年，\n恐鸟就灭绝了。"},
    {14, "铁陨石", Emblem::Meteorite, QColor(90, 90, 100), "铁陨石是从\n哪里来的？", "来自太空，\n是小行星核心的碎块。",
     "铁陨石主要由铁和镍组成，\n拿在手里特别沉。\n\n"
     "切开磨光后，\n能看到交错的\n“维斯台登”花纹。\n\n"
     "它们形成于太阳系早期，\n已有45亿多年。"},
    {15, "黄河象", Emblem::Paw, QColor(170, 120, 60), "黄河象的门齿\n有多长？", "约3米，\n比大人还高。",
     "黄河象是一种古菱齿象，\n生活在更新世早期。\n\n"
     "1973年，它的骨架\n在甘肃合水县被发现，\n几乎完整。\n\n"
     "它站立时肩高约4米，\n比今天的亚洲象高大。"},
    {16, "阿德利企鹅", Emblem::Penguin, QColor(60, 110, 150), "阿德利企鹅\n用什么筑巢？",
     "小石子！\n它们一颗颗衔来\n堆成窝。",
     "阿德利企鹅生活在\n南极大陆沿岸，\n身高约70厘米。\n\n"
     "它们的眼睛周围\n有一圈白色的眼环。\n\n"
     "为了好石子，\n它们有时还会\n去邻居的窝里“偷”。"},
    {17, "棕熊", Emblem::Paw, QColor(120, 80, 50), "冬天，棕熊\n吃什么？", "什么也不吃，\n靠秋天攒下的脂肪\n冬眠。",
     "棕熊是分布最广的熊，\n亚洲、欧洲和北美\n都能见到。\n\n"
     "秋天它们拼命进食，\n体重能增加三分之一。\n\n"
     "棕熊肩上隆起一块肌肉，\n挖起土来力气很大。"},
    {18, "鸵鸟蛋", Emblem::Egg, QColor(190, 150, 90), "一个鸵鸟蛋\n有多重？", "约1.5千克，\n相当于二十多个鸡蛋。",
     "鸵鸟蛋是现存鸟类中\n最大的蛋，长约15厘米。\n\n"
     "它的蛋壳厚约2毫米，\n非常坚固。\n\n"
     "鸵鸟爸爸和妈妈轮流孵蛋，\n约六周后\n小鸵鸟破壳而出。"},
    {19, "手斧", Emblem::HandAxe, QColor(130, 110, 80), "手斧是用\n什么做的？", "燧石等坚硬的石头，\n两面敲打而成。",
     "手斧是旧石器时代\n最常见的工具，\n用了一百多万年。\n\n"
     "它能砍树枝、切肉、\n刮兽皮、挖根茎。\n\n"
     "做一把好手斧，\n要先想好每一次敲击。"},
    // The answer of the dodo is the animated picture of it walking.
    {20, "渡渡鸟", Emblem::Feather, QColor(110, 120, 90), "渡渡鸟会飞吗？", nullptr,
     "渡渡鸟生活在印度洋的\n毛里求斯岛上，\n体重可达十几千克。\n\n"
     "岛上没有天敌，\n它渐渐失去了飞行的本领。\n\n"
     "人类带来的猪、猴子和老鼠\n吃掉了它的蛋，\n不到百年渡渡鸟就灭绝了。"},
    {21, "鹦鹉螺化石", Emblem::Shell, QColor(180, 110, 70), "鹦鹉螺的壳里\n为什么有许多小房间？",
     "往小房间里充气或注水，\n它就能在海里\n上浮下沉。",
     "鹦鹉螺在海洋中\n已经生活了约五亿年。\n\n"
     "它的壳由一间间隔室组成，\n身体住在最外面的一间。\n\n"
     "壳上的螺旋十分规则，\n接近数学上的等角螺线。"},
    {22, "金凤蝶", Emblem::Butterfly, QColor(210, 160, 30), "金凤蝶的幼虫\n吃什么？",
     "茴香、胡萝卜等\n伞形科植物的叶子。",
     "金凤蝶的翅膀金黄，\n带有黑色的斑纹，\n后翅有一对尾突。\n\n"
     "幼虫受惊时会伸出\n橙色的“臭角”吓退敌人。\n\n"
     "从卵、幼虫、蛹到成虫，\n这叫“完全变态”。"},
    {23, "座头鲸", Emblem::Fluke, QColor(50, 80, 120), "座头鲸为什么\n会“唱歌”？",
     "雄鲸在繁殖季节唱歌，\n一首歌能唱\n十几分钟。",
     "座头鲸的胸鳍很长，\n约有身长的三分之一。\n\n"
     "它们吐出气泡围成“气泡网”，\n把鱼群困在中间吃掉。\n\n"
     "座头鲸每年在极地\n和热带海域之间迁徙，\n行程数千公里。"},
    {24, "三叶虫化石", Emblem::Trilobite, QColor(120, 100, 80), "三叶虫的名字\n是怎么来的？",
     "它的身体从左到右\n分成三叶。",
     "三叶虫是海洋里的\n节肢动物，\n寒武纪时特别繁盛。\n\n"
     "它们有坚硬的外壳，\n有的眼睛由方解石晶体构成。\n\n"
     "三叶虫在地球上生活了\n近三亿年，\n在二叠纪末灭绝。"},
    {25, "白鳍豚", Emblem::Fluke, QColor(80, 120, 140), "白鳍豚的眼睛\n看得清吗？",
     "几乎看不清，\n它靠回声\n在浑水里找鱼。",
     "白鳍豚只生活在长江中下游，\n是中国特有的淡水豚。\n\n"
     "它的嘴又长又窄，\n像一把镊子。\n\n"
     "2006年的考察\n没有再找到它的踪迹。"},
    {26, "菊石", Emblem::Shell, QColor(140, 110, 70), "菊石的名字\n是怎么来的？",
     "壳上的缝合线\n弯弯曲曲，\n像菊花的纹路。",
     "菊石是头足类动物，\n和今天的鹦鹉螺是远亲。\n\n"
     "它们在海洋里生活了\n三亿多年。\n\n"
     "菊石和恐龙一起，\n在白垩纪末灭绝。"},
    {27, "恐龙蛋化石", Emblem::Egg, QColor(150, 100, 60), "恐龙蛋的壳上\n为什么有小孔？",
     "让蛋里的小恐龙\n能够呼吸。",
     "河南西峡发现了\n成千上万枚恐龙蛋化石。\n\n"
     "有的蛋圆圆的，\n有的蛋长得像橄榄。\n\n"
     "从蛋的排列，\n能看出恐龙怎样下蛋。"},
    {28, "大天鹅", Emblem::Feather, QColor(90, 120, 160), "大天鹅能飞\n多高？",
     "可达九千米，\n能飞越喜马拉雅山。",
     "大天鹅全身洁白，\n嘴的基部是黄色的。\n\n"
     "它们每年秋天南飞，\n到温暖的湖泊越冬。\n\n"
     "大天鹅一生\n只有一个伴侣。"},
    {29, "猎豹", Emblem::Paw, QColor(170, 120, 50), "猎豹跑得\n有多快？",
     "每小时一百多公里，\n但只能跑\n几百米。",
     "猎豹的身体细长，\n脊柱像弹簧一样弯曲。\n\n"
     "它脸上的黑色泪纹\n能减少阳光的反射。\n\n"
     "猎豹的爪子不能\n完全收回，像跑鞋的钉子。"},
    {30, "中华鲟", Emblem::Scales, QColor(70, 100, 120), "中华鲟在地球上\n生活了多久？",
     "一亿四千万年，\n被称为\n“活化石”。",
     "中华鲟身上有\n五行坚硬的骨板。\n\n"
     "它们在海里长大，\n回到长江上游产卵。\n\n"
     "中华鲟是国家\n一级保护动物。"},
    {31, "玳瑁", Emblem::Shell, QColor(160, 100, 50), "玳瑁爱吃\n什么？",
     "海绵，\n连有毒的海绵\n也不怕。",
     "玳瑁生活在热带的\n珊瑚礁海域。\n\n"
     "它的嘴尖尖的，\n像鹰的嘴。\n\n"
     "它背甲上的花纹\n像一块块琥珀。"},
};

// Paper is both the card background and the colour emblems use to cut lines into their ink, such
// as feather barbs, scale outlines and the penguin's belly.
const QColor kPaper(250, 247, 238);
// Ink is the text colour of every card. It is also the butterfly's body, whatever the accent.
const QColor kInk(60, 50, 40);

// Mixes each channel towards white. An amount of 1 keeps the colour and 0 gives white. For the
// first accent's red, 170/255 = 0.667 at amount 0.18: 0.667 + 0.333 × 0.82 ≈ 0.94, about 240, a
// pale tint. The result is always opaque, since `fromRgbF` is given no alpha.
QColor tinted(const QColor& colour, double amount)
{
    return QColor::fromRgbF(colour.redF() + (1 - colour.redF()) * (1 - amount),
                            colour.greenF() + (1 - colour.greenF()) * (1 - amount),
                            colour.blueF() + (1 - colour.blueF()) * (1 - amount));
}

// Leaves the painter with no pen and `fill` as its brush. Code drawing after it on the same
// painter inherits that state unless it sets its own.
void oval(QPainter& p, QPointF c, qreal rx, qreal ry, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(c, rx, ry);
}

// The emblem in a box of about 240 x 240 centred on `c`, in `ink`.
void drawEmblem(QPainter& p, QPointF c, Emblem emblem, const QColor& ink)
{
    // Translating to `c` lets every case use coordinates around the origin. The matching `restore`
    // at the end undoes the translation and any pen, brush or clip a case sets; the meteorite's
    // clip relies on it.
    p.save();
    p.translate(c);
    switch (emblem) {
    case Emblem::Footprint: { // three clawed toes and a heel
        // Three thick round-capped strokes run from one point above the heel out to the three toe
        // tips.
        p.setPen(QPen(ink, 38, Qt::SolidLine, Qt::RoundCap));
        for (const QPointF& tip : {QPointF(-72, -78), QPointF(0, -110), QPointF(72, -78)})
            p.drawLine(QPointF(0, 10), tip);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Each claw is a triangle at its toe tip. `along` is the unit vector from the origin to
        // the tip and `across` is perpendicular to it. The base is 28 wide and the point lies 42
        // further out. For the middle tip (0, -110): `along` = (0, -1), `across` = (1, 0), giving
        // (14, -110), (0, -152) and (-14, -110).
        for (const QPointF& tip : {QPointF(-72, -78), QPointF(0, -110), QPointF(72, -78)}) {
            const QPointF along = tip / std::hypot(tip.x(), tip.y());
            const QPointF across(-along.y(), along.x());
            p.drawPolygon(QPolygonF({tip + across * 14, tip + along * 42, tip - across * 14}));
        }
        oval(p, QPointF(0, 40), 52, 62, ink);
        break;
    }
    case Emblem::Feather: { // a vane along a curved shaft, its quill below
        // The shaft is one quadratic curve from the lower left (-36, 125) to the tip at the upper
        // right (40, -112). The vane, the barbs and the quill are all placed by fractions of its
        // length.
        QPainterPath shaft;
        shaft.moveTo(-36, 125);
        shaft.quadTo(0, 0, 40, -112);
        QPainterPath vane;
        // The vane starts 18% up the shaft, bulges left to the tip and comes back on the right to
        // the same point. The bottom 18% stays bare for the quill.
        vane.moveTo(shaft.pointAtPercent(0.18));
        vane.cubicTo(-95, 20, -45, -90, 40, -112);
        vane.cubicTo(75, -40, 45, 50, shaft.pointAtPercent(0.18).x(), shaft.pointAtPercent(0.18).y());
        p.fillPath(vane, ink);
        p.setPen(QPen(kPaper, 4, Qt::SolidLine, Qt::RoundCap));
        // Six barb pairs, at 30% to 80% of the shaft's length. Each is two short paper-coloured
        // strokes, one to each side, which cut lines into the filled vane.
        for (int i = 1; i < 7; ++i) {
            const QPointF on = shaft.pointAtPercent(0.2 + i * 0.1);
            p.drawLine(on, on + QPointF(-30, 4));
            p.drawLine(on, on + QPointF(22, 14));
        }
        // The shaft is redrawn in paper over the vane as its midrib. Without `NoBrush`, `drawPath`
        // would also fill the region the open curve encloses with whatever brush was left set.
        p.setPen(QPen(kPaper, 6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shaft);
        // Only the lower 18% of the shaft, the part below the vane, is redrawn in ink as the
        // quill.
        p.setPen(QPen(ink, 6, Qt::SolidLine, Qt::RoundCap));
        QPainterPath quill;
        quill.moveTo(shaft.pointAtPercent(0.18));
        quill.lineTo(shaft.pointAtPercent(0));
        p.drawPath(quill);
        break;
    }
    case Emblem::Paw:
        oval(p, QPointF(0, 40), 62, 52, ink);
        for (const QPointF& toe : {QPointF(-72, -30), QPointF(-26, -72), QPointF(26, -72), QPointF(72, -30)})
            oval(p, toe, 24, 32, ink);
        break;
    // The ovals overlap in drawing order: body, paper belly, head, eyes, then beak and feet. Beak
    // and feet take a fixed orange rather than the card's ink.
    case Emblem::Penguin:
        oval(p, QPointF(0, 20), 70, 100, ink);
        oval(p, QPointF(0, 35), 48, 78, kPaper);
        oval(p, QPointF(0, -70), 48, 42, ink);
        oval(p, QPointF(-16, -76), 7, 8, kPaper);
        oval(p, QPointF(16, -76), 7, 8, kPaper);
        oval(p, QPointF(0, -56), 14, 8, QColor(245, 170, 40));
        oval(p, QPointF(-26, 118), 22, 9, QColor(245, 170, 40));
        oval(p, QPointF(26, 118), 22, 9, QColor(245, 170, 40));
        break;
    case Emblem::Fluke: { // a whale's tail above the waves
        // Four cubic segments, symmetric about x = 0. They go from the stem's bottom left out to
        // the left tip, in to the notch at (0, -5), out to the right tip and back down to the
        // stem.
        QPainterPath tail;
        tail.moveTo(-8, 70);
        tail.cubicTo(-10, 10, -40, -20, -115, -60);
        tail.cubicTo(-80, -20, -40, -25, 0, -5);
        tail.cubicTo(40, -25, 80, -20, 115, -60);
        tail.cubicTo(40, -20, 10, 10, 8, 70);
        tail.closeSubpath();
        p.fillPath(tail, ink);
        p.setPen(QPen(ink, 8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Two wavy lines below the tail. Each is four quadratic humps 55 wide from x -110 to 110,
        // with controls 14 above the line. For i = 0 the hump runs from (-110, y) over (-82.5, y -
        // 14) to (-55, y).
        for (const qreal y : {85.0, 110.0}) {
            QPainterPath wave;
            wave.moveTo(-110, y);
            for (int i = 0; i < 4; ++i)
                wave.quadTo(-110 + 55 * i + 27.5, y - 14, -110 + 55 * (i + 1), y);
            p.drawPath(wave);
        }
        break;
    }
    case Emblem::Scales: // rows of rounded scales
        // Four rows 50 apart from y -75; odd rows shift 30 right. Scale centres are `i*60 + offset
        // - 15`, and any beyond ±110 are skipped, so each row keeps four. Row 0 keeps -75, -15, 45
        // and 105, dropping -135. Row 1 keeps -105, -45, 15 and 75, dropping 135.
        for (int row = 0; row < 4; ++row) {
            const qreal offset = row % 2 ? 30 : 0;
            for (int i = -2; i <= 2; ++i) {
                const QPointF at(i * 60 + offset - 15, -75 + row * 50);
                if (std::abs(at.x()) > 110)
                    continue;
                // The paper outline keeps overlapping scales apart. Without it, neighbours would
                // merge into one blob.
                p.setPen(QPen(kPaper, 5));
                p.setBrush(ink);
                p.drawRoundedRect(QRectF(at - QPointF(28, 24), QSizeF(56, 48)), 18, 18);
            }
        }
        break;
    case Emblem::Meteorite: {
        const QPolygonF rock({QPointF(-100, -20), QPointF(-60, -90), QPointF(20, -100), QPointF(95, -50),
                              QPointF(105, 30), QPointF(50, 95), QPointF(-40, 100), QPointF(-105, 50)});
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(rock);
        // Clipping to the rock keeps the crossing lines inside its outline. The clip ends with the
        // `restore` at the end of `drawEmblem`.
        p.setClipRegion(QRegion(rock.toPolygon()));
        p.setPen(QPen(tinted(ink, 0.45), 4));
        // Two families of parallel diagonals, 25 and 30 apart, cross each other in a lighter tint
        // of the ink.
        for (int i = -5; i <= 5; ++i) {
            p.drawLine(QPointF(i * 25 - 120, -120), QPointF(i * 25 + 120, 120));
            p.drawLine(QPointF(i * 30 + 120, -120), QPointF(i * 30 - 120, 120));
        }
        break;
    }
    case Emblem::Egg:
        oval(p, QPointF(0, 10), 85, 110, ink);
        for (const QPointF& spot : {QPointF(-30, -40), QPointF(25, -10), QPointF(-10, 45), QPointF(40, 55)})
            oval(p, spot, 10, 8, tinted(ink, 0.5));
        break;
    case Emblem::HandAxe: {
        QPainterPath axe;
        axe.moveTo(0, -115);
        axe.cubicTo(60, -60, 85, 40, 55, 100);
        axe.quadTo(0, 125, -55, 100);
        axe.cubicTo(-85, 40, -60, -60, 0, -115);
        p.fillPath(axe, ink);
        p.setPen(QPen(tinted(ink, 0.45), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -90), QPointF(-20, 10));
        p.drawLine(QPointF(-20, 10), QPointF(10, 95));
        p.drawLine(QPointF(-20, 10), QPointF(-55, 60));
        p.drawLine(QPointF(0, -90), QPointF(40, 20));
        break;
    }
    case Emblem::Shell: { // a spiral with its chambers' walls
        // A logarithmic spiral, r = 8·e^(0.2θ), for θ from 0 to 12 (200 steps of 0.06), drawn in
        // paper over a disc of radius 112. At θ = 12, r = 8·e^2.4 ≈ 88, so the spiral stays inside
        // the disc.
        oval(p, QPointF(0, 0), 112, 112, ink);
        p.setPen(QPen(kPaper, 6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath spiral;
        for (int i = 0; i <= 200; ++i) {
            const qreal angle = i * 0.06;
            const qreal r = 8 * std::exp(0.2 * angle);
            const QPointF at(r * std::cos(angle), r * std::sin(angle));
            if (i == 0)
                spiral.moveTo(at);
            else
                spiral.lineTo(at);
        }
        p.drawPath(spiral);
        // The walls between the chambers of the outer whorl.
        for (int i = 0; i < 10; ++i) {
            // Each wall joins the spiral at θ to the point one turn further out at θ + 2π. It is
            // capped at 108 so it stays inside the disc. At θ = 6 it runs from r ≈ 26.6 to ≈ 93.3.
            // At θ = 11.4 the outer end would be ≈ 275, so it stops at 108.
            const qreal angle = 6 + i * 0.6;
            const qreal r = 8 * std::exp(0.2 * angle);
            const qreal outer = 8 * std::exp(0.2 * (angle + 2 * M_PI));
            p.drawLine(QPointF(r * std::cos(angle), r * std::sin(angle)),
                       QPointF(std::min(outer, 108.0) * std::cos(angle), std::min(outer, 108.0) * std::sin(angle)));
        }
        break;
    }
    case Emblem::Butterfly:
        // Each side draws an upper wing, a lower wing and a light spot on the upper wing. `side`
        // mirrors them about the body.
        for (const int side : {-1, 1}) {
            oval(p, QPointF(side * 55, -40), 55, 60, ink);
            oval(p, QPointF(side * 45, 50), 40, 45, ink);
            oval(p, QPointF(side * 60, -45), 18, 20, tinted(ink, 0.4));
        }
        oval(p, QPointF(0, 5), 10, 85, kInk);
        break;
    case Emblem::Trilobite: {
        // A body and a head of overlapping ovals. Two lengthwise paper lines divide the body into
        // three lobes, seven crosswise lines mark its segments, and two paper eyes sit on the
        // head.
        oval(p, QPointF(0, 0), 80, 115, ink);
        oval(p, QPointF(0, -80), 72, 40, ink);
        p.setPen(QPen(kPaper, 5));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(-24, -60), QPointF(-24, 100));
        p.drawLine(QPointF(24, -60), QPointF(24, 100));
        for (int i = 0; i < 7; ++i)
            p.drawLine(QPointF(-75, -40 + i * 22), QPointF(75, -40 + i * 22));
        oval(p, QPointF(-40, -85), 9, 9, kPaper);
        oval(p, QPointF(40, -85), 9, 9, kPaper);
        break;
    }
    }
    p.restore();
}

// Draws text centred across `r`, with the given vertical alignment and word-wrapped to its width.
// `save`/`restore` keep the font and pen from reaching later drawing.
void wrappedText(QPainter& p, const QRectF& r, const QString& text, qreal pixels, const QColor& colour, bool bold,
                 Qt::Alignment vertical = Qt::AlignVCenter)
{
    p.save();
    p.setFont(font(bold ? Face::CjkBold : Face::Cjk, pixels));
    p.setPen(colour);
    p.drawText(r, Qt::AlignHCenter | vertical | Qt::TextWordWrap, text);
    p.restore();
}

// A question or its answer: a band with the heading and the specimen's name,
// its emblem on a disc, the text beside it.
void drawCard(QPainter& p, QSizeF s, const SpecimenCards& cards, bool answer)
{
    // The layout is made for 800 × 500: an 80-high band, a disc of radius 140 at (190, 290), and
    // text in x 350 to width − 30, y 100 to height − 30. That is a 420 × 370 box.
    p.fillRect(QRectF(QPointF(0, 0), s), kPaper);
    p.fillRect(QRectF(0, 0, s.width(), 80), cards.accent);
    // The heading is a fixed prefix chosen by `answer`, followed by the specimen's name.
    const QString heading =
        (answer ? QStringLiteral("答案 · ") : QStringLiteral("想一想 · ")) + QString::fromUtf8(cards.name);
    guidepictures::centredText(p, QRectF(0, 0, s.width(), 80), heading, 40, Qt::white, true);
    // The disc is the accent tinted to 0.18, a pale version of it, and the emblem is drawn over it
    // in the full accent.
    oval(p, QPointF(190, 290), 140, 140, tinted(cards.accent, 0.18));
    drawEmblem(p, QPointF(190, 290), cards.emblem, cards.accent);
    // This needs a non-null `cards.answer` when `answer` is true. The loop below draws an answer
    // card only when that holds.
    wrappedText(p, QRectF(350, 100, s.width() - 380, s.height() - 130),
                QString::fromUtf8(answer ? cards.answer : cards.question), 36, kInk, true);
}

// Learn more: the specimen's name, its emblem and a few short paragraphs.
void drawDetail(QPainter& p, QSizeF s, const SpecimenCards& cards)
{
    // The layout is made for 900 × 1132. An 8-wide accent border is inset 8 from the edges. The
    // title sits in y 40 to 130, and the emblem disc of radius 150 is centred at y 300. The
    // paragraphs are top-aligned in a box from y 500, 800 × 592.
    p.fillRect(QRectF(QPointF(0, 0), s), kPaper);
    p.setPen(QPen(cards.accent, 8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(QPointF(8, 8), s - QSizeF(16, 16)), 30, 30);
    guidepictures::centredText(p, QRectF(0, 40, s.width(), 90),
                               QString::fromUtf8(cards.name) + QStringLiteral("小知识"), 60, cards.accent, true);
    oval(p, QPointF(s.width() / 2, 300), 150, 150, tinted(cards.accent, 0.18));
    drawEmblem(p, QPointF(s.width() / 2, 300), cards.emblem, cards.accent);
    wrappedText(p, QRectF(50, 500, s.width() - 100, s.height() - 540), QString::fromUtf8(cards.detail), 40, kInk, false,
                Qt::AlignTop);
}

} // namespace

GUIDE_PICTURES(specimens)
{
    const QSizeF card(800, 500);
    const QSizeF detail(900, 1132);
    for (const SpecimenCards& cards : kSpecimens) {
        // The stem is like `specimen/7-`; the three picture names append `study-1.jpg`,
        // `study-2.jpg` and `study-3.jpg`.
        const QString stem = QStringLiteral("specimen/%1-").arg(cards.id);
        // The lambda holds a reference into `kSpecimens`. That array has static storage, so the
        // reference stays valid even if the drawing runs after this loop.
        guidepictures::addMuseumPicture(stem + QStringLiteral("study-1.jpg"), card,
                                        [&cards](QPainter& p, QSizeF s) { drawCard(p, s, cards, false); });
        // Id 20 has a null answer, so it gets no `study-2` picture.
        if (cards.answer)
            guidepictures::addMuseumPicture(stem + QStringLiteral("study-2.jpg"), card,
                                            [&cards](QPainter& p, QSizeF s) { drawCard(p, s, cards, true); });
        // The detail card is drawn larger than the question and answer cards, at 900 × 1132.
        guidepictures::addMuseumPicture(stem + QStringLiteral("study-3.jpg"), detail,
                                        [&cards](QPainter& p, QSizeF s) { drawDetail(p, s, cards); });
    }
}
