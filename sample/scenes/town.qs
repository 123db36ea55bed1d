; The sample town (scene file 0x403B): the layered chip map of sample/maps/town.txt (kind 0)
; under rain, the party's leader and one follower, a villager who walks a loop and talks, a
; chest, a fountain that sounds near it, the shopkeeper in front of the shop west of the path,
; the innkeeper in front of the inn east of it, a traveller who joins the party (character 2),
; and the door of the house to the cave.
;
; Flags: 1 the villager was answered yes, 2 the chest is open, 3 the traveller joined, 4 the
; party was given its members and purse.
; Work 10 holds the shop's last event while the shop is open.
.scene 0, 0x3030, 0x3031, 0x3032, 0, 0
.string "Town"
; 0: the start of a new game, on the path; 1: back from the cave, on the path below the door.
.entry 19, 24, 2, 2, 0, 8, 0, 14, chips, patterns, init, enter, leader
.entry 19, 14, 2, 6, 0, 8, 0, 14, chips, patterns, init, back, leader
.actor 19, 25, 2, 2, 2, 0, follower, 0
.actor 13, 15, 2, 4, 6, 0, villager, talk
.actor 21, 13, 2, 4, 8, 0, 0, chest
.actor 6, 13, 2, 6, 10, 0, 0, shop
.actor 32, 14, 2, 6, 18, 0, 0, inn
.actor 23, 25, 2, 4, 4, 0, 0, join
; In front of the door in the middle of the house's front wall (the wall itself is blocked).
.trigger 19, 11, -1, 0, 2, 2, door
; The road's south end, against the town wall, walked on south: the way to the port.
.trigger 18, 28, -1, 2, 4, 1, road

init:     Return

; A new game: the two members join with a purse of gold and a few coins of the second currency
; (the shop exchanges them), the music starts and the field fades in once the title has gone
; (the entry script runs before the first frame, so the fade waits for the event).
; The scene is built again on the same entry after the world map and a loaded save: flag 4 keeps
; the party and the purse from being given twice.
enter:    If [(GetFlag 4) 0 ==], back
          SetFlag 4, [1 =]
          AddPartyMember 0
          AddPartyMember 1
          SetValue 13, [200 =]
          SetValue 26, [10 =]
          Call sounds
          StartEventScript show
          Return
show:     TransitionIn 0
          Return

; Back from the cave: the map change brings the view in.
back:     Call sounds
          If [(GetFlag 2)], shut
          SetActorField 3, 11, [22 =]
shut:     Return

sounds:   If [(GetFlag 3)], placed
          Call gone
; Rain over the town (scene effect 14 in its rain mode).
placed:   AddEffect 14
          StartMapEffects
          PlayMusic 0
          AddSoundSource 1, 30, 18, 30, 18, 2, 10, 200
          PlaySoundOn 0x7010, 1, 1
          SetPlaceNameMode 0
          Return

; The leader walks where the keys say, enters triggers and talks to whom it faces.
; FieldControl opens the camp menu (Escape or the right button, or the status panel's buttons)
; and answers 1 while a window is open or the menu runs: the leader then stands still.
; ControlActor only steers; the step comes after the checks, so that pushing against an
; actor talks to it instead of spending the step in place.
leader:   If [(FieldControl) 0 ==], stand
          ControlActor 0
          CheckTrigger
          TalkToFront
          WalkStep 0, 8
stand:    Yield
          Jump leader

; The follower starts on the leader's cell and walks the leader's trail.
follower: JoinLeader 1
follow:   If [(FollowTrail 1) 4 <], off
          Step 1, 8
rest:     Yield
          Jump follow
; Off the trail (4): the trail no longer holds its cell (the leader walked round it, the trail
; is empty after a load, or the follower fell behind by more than the trail holds). It walks
; toward the leader by the map's paths until it stands on the trail again. From then on it is
; not solid (status bit 0x20) until the next map change: one that walks up to the leader or
; stands on the leader's way back must never block the leader.
off:      SetActorField 1, 12, [0x20 |=]
          If [(PathToActor 1, 0)], rest
          Step 1, 8
          Jump rest

; Round the square west of the path (actors stand on two cells side by side, so its east side
; is right beside the path), corner to corner. Heading for the next corner each step brings the
; villager back onto its round after someone has stood in its way.
villager: If [(HeadToCell 2, 17, 15, 2)], south
          Step 2, 10
          Yield
          Jump villager
south:    If [(HeadToCell 2, 17, 18, 2)], west
          Step 2, 10
          Yield
          Jump south
west:     If [(HeadToCell 2, 13, 18, 2)], north
          Step 2, 10
          Yield
          Jump west
north:    If [(HeadToCell 2, 13, 15, 2)], villager
          Step 2, 10
          Yield
          Jump north

talk:     PanelBeginMessage
          PanelSetSpeaker "VILLAGER"
          PanelSetMessage "WELCOME TO THE SAMPLE TOWN."
          PanelWaitKey
          PanelClearMessage
          PanelSetMessage "DO YOU LIKE THE FOUNTAIN?"
          PanelWaitText
          ChoiceWindow 24, 14, 6, 2, 1, "YES", "NO"
          WaitWindows
          If [(GetValue 15) 0 ==], said
          SetFlag 1, [1 =]
said:     PanelClearMessage
          If [(GetFlag 1)], plain
          PanelSetMessage "IT SINGS ALL DAY."
          Jump bye
plain:    PanelSetMessage "IT IS ONLY WATER."
bye:      PanelWaitKey
          PanelEndMessage
          Return

; The chest gives the map of the world, once.
chest:    If [(GetFlag 2) 0 ==], empty
          SetFlag 2, [1 =]
          SetActorField 3, 11, [22 =]
          AddItem 5
          PlaySoundOn 0x7011, 0, 0
          NoticeText "A MAP OF THE WORLD."
          Return
empty:    NoticeText "THE CHEST IS EMPTY."
          Return

; The shop: buy, sell, change equipment and exchange the second currency. The shopkeeper
; answers each purchase, sale and exchange until the shop closes.
shop:     PanelBeginMessage
          PanelSetSpeaker "SHOPKEEPER"
          PanelSetMessage "WELCOME. TAKE A LOOK."
          OpenShop 1, 3, 4, 10, 12, 20, 30, 300
shopnext: PopShopEvent 10
          Switch [(GetWork 10)], 0 => shopshut, 4 => shopsold, 8 => shopbuys, 9 => shopcoin, shopnext
shopsold: PanelClearMessage
          PanelSetMessage "THANK YOU. ANYTHING ELSE?"
          Jump shopnext
shopbuys: PanelClearMessage
          PanelSetMessage "I WILL TAKE THAT."
          Jump shopnext
shopcoin: PanelClearMessage
          PanelSetMessage "YOUR COINS, IN GOLD."
          Jump shopnext
shopshut: PanelEndMessage
          Return

; The inn: a night for 10 gold restores every member's HP and MP.
inn:      PanelBeginMessage
          PanelSetSpeaker "INNKEEPER"
          PanelSetMessage "A NIGHT IS 10 GOLD. WILL YOU STAY?"
          PanelWaitText
          ChoiceWindow 24, 14, 6, 2, 1, "YES", "NO"
          WaitWindows
          If [(GetValue 15) 0 ==], innbye
          If [(SpendMoney 10)], innpoor
          PanelEndMessage
          TransitionOut 0, 0, 0
          RecoverMember -1
          PlaySoundOn 0x7020, 0, 0
          WaitFrames 30
          TransitionIn 0
          PanelBeginMessage
          PanelSetSpeaker "INNKEEPER"
          PanelSetMessage "GOOD MORNING. YOU LOOK RESTED."
          Jump innend
innpoor:  PanelClearMessage
          PanelSetMessage "YOU ARE SHORT OF GOLD."
          Jump innend
innbye:   PanelClearMessage
          PanelSetMessage "COME BACK WHEN YOU ARE TIRED."
innend:   PanelWaitKey
          PanelEndMessage
          Return

; Once the traveller has joined it is with the party and no longer in the town (an actor at the
; map's origin is not drawn).
gone:     SetActorField 6, 0, [0 =]
          SetActorField 6, 1, [0 =]
          Return

; Character 2 joins, and can cast Heal (its magic entry 1) from the camp menu and in battle.
join:     PanelBeginMessage
          PanelSetSpeaker "TRAVELLER"
          PanelSetMessage "I AM GOING YOUR WAY. MAY I COME ALONG?"
          PanelWaitText
          ChoiceWindow 24, 14, 6, 2, 1, "YES", "NO"
          WaitWindows
          If [(GetValue 15) 0 ==], joinno
          AddPartyMember 2
          TeachMagic 2, 1
          SetFlag 3, [1 =]
          PanelClearMessage
          PanelSetMessage "THANK YOU. I CAN HEAL, IF YOU NEED IT."
          PanelWaitKey
          PanelEndMessage
          Jump gone
joinno:   PanelClearMessage
          PanelSetMessage "SAFE TRAVELS, THEN."
          PanelWaitKey
          PanelEndMessage
          Return

; Into the cave; the cave saves the game once the party stands in it.
door:     PlaySoundOn 0x7000, 0, 0
          ChangeMap 0x403C, 0, 8, 0
          Return

; Figures (sample/art/figures.txt): each file's group is the chip line of the actors that show
; it: 0 the leader (character 0), 2 character 1, 4 character 2, 6 the villager, 8 the chest
; (22 once open: an event puts its actors' patterns back when it ends, not their chip lines),
; 10 the shopkeeper.
; The road to the port: the question waits for the player, so it runs as the event while the
; party stands. The port's entry 1 is its pier, off the boat.
road:     StartEventScript roadask
          Return
roadask:  PanelBeginMessage
          PanelSetMessage "TRAVEL TO THE PORT?"
          PanelWaitText
          ChoiceWindow 24, 14, 6, 2, 1, "YES", "NO"
          WaitWindows
          PanelEndMessage
          If [(GetValue 15) 0 ==], roadstay
          ChangeMap 0x403D, 1, 8, 0
roadstay: Return

chips:    .chips 0, 0x0034, 2, 0x0035, 4, 0x0036, 6, 0x0180, 8, 0x0182, 10, 0x0181, 18, 0x0186, 22, 0x0188
patterns: .patterns 0, 0x0046
