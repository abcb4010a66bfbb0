/*
 * Turns an icon number into its image through a constant table. The position in the table is the
 * number, so moving or inserting an entry changes the picture that callers get for their existing
 * numbers.
 */
#include "wyvex_private.h"

/* Icon numbers 1 to 56: the digits, then the key words in alphabetical order,
 * then the unused key. */
static const TapImage *const Icons[ARTWORK_ICON_COUNT] = {
        &_Button_0_Gd,         &_Button_1_Gd,      &_Button_2_Gd,         &_Button_3_Gd,
        &_Button_4_Gd,         &_Button_5_Gd,      &_Button_6_Gd,         &_Button_7_Gd,
        &_Button_8_Gd,         &_Button_9_Gd,      &_Button_ar_Gd,        &_Button_audio_Gd,
        &_Button_aux_Gd,       &_Button_blue_Gd,   &_Button_cut_Gd,       &_Button_down_Gd,
        &_Button_exit_Gd,      &_Button_fav_Gd,    &_Button_ffwd_Gd,      &_Button_filelist_Gd,
        &_Button_green_Gd,     &_Button_guide_Gd,  &_Button_info_Gd,      &_Button_jumpend_Gd,
        &_Button_jumpstart_Gd, &_Button_left_Gd,   &_Button_list_Gd,      &_Button_m_Gd,
        &_Button_menu_Gd,      &_Button_mute_Gd,   &_Button_ok_Gd,        &_Button_option_Gd,
        &_Button_pause_Gd,     &_Button_play_Gd,   &_Button_progminus_Gd, &_Button_progplus_Gd,
        &_Button_recall_Gd,    &_Button_record_Gd, &_Button_red_Gd,       &_Button_right_Gd,
        &_Button_rwd_Gd,       &_Button_sat_Gd,    &_Button_select_Gd,    &_Button_sleep_Gd,
        &_Button_step_Gd,      &_Button_stop_Gd,   &_Button_subtitle_Gd,  &_Button_ttx_Gd,
        &_Button_tv_radio_Gd,  &_Button_up_Gd,     &_Button_vf_Gd,        &_Button_volminus_Gd,
        &_Button_volplus_Gd,   &_Button_white_Gd,  &_Button_yellow_Gd,    &_Button_nouse_Gd,
};

// The result points to a shared constant image that the caller neither frees nor changes;
// OSDMenuButtonAdd keeps the pointer in the button.
const TapImage *OSDMenuGetIconPointer(int iconNumber)
{
	// 0 would read before the table and 57 past its end; both give null, which callers have to
	// test for.
	if (iconNumber < 1 || iconNumber > ARTWORK_ICON_COUNT)
		return 0;
	// Numbers start at 1, the table at 0: number 1 is the digit 0 and number 10 the digit 9.
	return Icons[iconNumber - 1];
}
