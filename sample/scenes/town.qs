; The sample town (scene file 0x403B): the layered chip map of sample/maps/town.txt (kind 0),
; the party's leader and one follower, a villager who walks a loop and talks, a chest, a
; fountain that sounds near it, and the door of the house to the cave.
;
; Flags: 1 the villager was answered yes, 2 the chest is open.
.scene 0, 0x3030, 0x3031, 0x3032, 0, 0
.string "Town"
; 0: the start of a new game, on the path; 1: back from the cave, on the path below the door.
.entry 19, 24, 2, 2, 0, 40, 0, 30, chips, patterns, init, enter, leader
.entry 19, 14, 2, 6, 0, 40, 0, 30, chips, patterns, init, back, leader
.actor 19, 25, 2, 2, 2, 0, follower, 0
.actor 13, 15, 2, 4, 6, 0, villager, talk
.actor 21, 13, 2, 4, 8, 0, 0, chest
; In front of the door in the middle of the house's front wall (the wall itself is blocked).
.trigger 19, 11, -1, 0, 2, 2, door

init:     Return

; A new game: the two members join, the music starts and the field fades in once the title
; has gone (the entry script runs before the first frame, so the fade waits for the event).
enter:    AddPartyMember 0
          AddPartyMember 1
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

sounds:   PlayMusic 0
          AddSoundSource 1, 30, 18, 30, 18, 2, 10, 200
          PlaySoundOn 0x7010, 1, 1
          SetPlaceNameMode 0
          Return

; The leader walks where the keys say, enters triggers and talks to whom it faces.
; ControlActor only steers; the step comes after the checks, so that pushing against an
; actor talks to it instead of spending the step in place.
leader:   ControlActor 0
          CheckTrigger
          TalkToFront
          WalkStep 0, 8
          Yield
          Jump leader

; The follower starts on the leader's cell and walks the leader's trail.
follower: JoinLeader 1
; Off the trail (4) it waits instead of walking on in its last direction.
follow:   If [(FollowTrail 1) 4 <], rest
          Step 1, 8
rest:     Yield
          Jump follow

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

; The chest gives one herb, once.
chest:    If [(GetFlag 2) 0 ==], empty
          SetFlag 2, [1 =]
          SetActorField 3, 11, [22 =]
          AddItem 1
          PlaySoundOn 0x7011, 0, 0
          NoticeText "A HERB."
          Return
empty:    NoticeText "THE CHEST IS EMPTY."
          Return

; Into the cave; the cave saves the game once the party stands in it.
door:     PlaySoundOn 0x7000, 0, 0
          ChangeMap 0x403C, 0, 8, 0
          Return

; Figures (sample/art/figures.txt): each file's group is the chip line of the actors that show
; it: 0 the leader (character 0), 2 character 1, 4 character 2, 6 the villager, 8 the chest
; (22 once open: an event puts its actors' patterns back when it ends, not their chip lines),
; 10 the shopkeeper.
chips:    .chips 0, 0x0034, 2, 0x0035, 4, 0x0036, 6, 0x0180, 8, 0x0182, 10, 0x0181, 22, 0x0188
patterns: .patterns 0, 0x0046
