; The sample town (scene file 0x403B): the sorted tile map of the sample set, the party's
; leader and one follower, a villager who walks a loop and talks, a chest, a fountain that
; sounds near it, and the door of the yard's house to the cave.
;
; Flags: 1 the villager was answered yes, 2 the chest is open.
.scene 1, 0x3001, 0x3002, 0x3003, 0, 0
.string "Town"
; 0: the start of a new game; 1: back from the cave, in front of the door.
.entry 26, 34, 2, 2, 0, 128, 0, 100, chips, patterns, init, enter, leader
.entry 31, 35, 2, 2, 0, 128, 0, 100, chips, patterns, init, back, leader
.actor 27, 33, 2, 0, 0, 0, follower, 0
.actor 36, 36, 2, 0, 0, 0, villager, talk
.actor 40, 34, 2, 4, 0, 0, 0, chest
; In front of the door in the yard's south wall (the wall itself is blocked).
.trigger 31, 32, -1, 0, 2, 2, door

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
          Return

sounds:   PlayMusic 0
          AddSoundSource 1, 64, 42, 64, 42, 2, 10, 200
          PlaySoundOn 0x7010, 1, 1
          SetPlaceNameMode 1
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

; Wander keeps its state in the value pushed before it and never moves on.
villager: Push 0
          Wander 2, 34, 34, 40, 38, 10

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

chips:    .chips 0, 0x0034
patterns: .patterns 0, 0x0046
